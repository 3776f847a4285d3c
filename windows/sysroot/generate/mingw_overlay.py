#!/usr/bin/env python3
"""Overlay selected mingw-w64 SDK headers (Debian mingw-w64-x86-64-dev) on Wine's: each wrapper includes the
mingw header by absolute path and then gives each COM interface its uuid via a __declspec(uuid) redeclaration,
since mingw's __CRT_UUID_DECL only works with mingw's __uuidof emulation."""
import re, os, sys
SRC = '/usr/share/mingw-w64/include'
OUT = sys.argv[1]
HEADERS = sys.argv[2:]
pat = re.compile(r'__CRT_UUID_DECL\(\s*(\w+)\s*,\s*0x([0-9a-fA-F]+)\s*,\s*0x([0-9a-fA-F]+)\s*,\s*0x([0-9a-fA-F]+)\s*,' + r'\s*0x([0-9a-fA-F]+)\s*,'*7 + r'\s*0x([0-9a-fA-F]+)\s*\)')
os.makedirs(OUT, exist_ok=True)
for h in HEADERS:
    text = open(os.path.join(SRC, h), errors='replace').read()
    decls = []
    for m in pat.finditer(text):
        name, l, w1, w2, *b = m.groups()
        u = '%08x-%04x-%04x-%02x%02x-%s' % (int(l,16), int(w1,16), int(w2,16), int(b[0],16), int(b[1],16), ''.join('%02x' % int(x,16) for x in b[2:]))
        decls.append('struct __declspec(uuid("%s")) %s;' % (u, name))
    guard = '__SHIM_OVERLAY_' + re.sub(r'\W', '_', h).upper()
    with open(os.path.join(OUT, h), 'w') as f:
        f.write('/* generated at set-up by windows/sysroot/generate/mingw_overlay.py: mingw-w64 %s + uuids */\n' % h)
        f.write('#ifndef __CRT_UUID_DECL\n#define __CRT_UUID_DECL(...)\n#endif\n')
        f.write('#include "%s/%s"\n' % (SRC, h))
        if decls:
            f.write('#if defined(__cplusplus) && !defined(%s)\n#define %s\n%s\n#endif\n' % (guard, guard, '\n'.join(decls)))
    pass
