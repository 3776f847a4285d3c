#!/usr/bin/env python3
"""uiautomation.h shim: Wine 8 lacks many UIA provider interfaces/enums. Take the declarations JUCE 7 kept for
MinGW (Debian juce-modules-source 7.0.5, juce_win32_ComInterfaces.h) and emit those Wine does not declare."""
import re, sys
src = open('/usr/share/juce/modules/juce_gui_basics/native/accessibility/juce_win32_ComInterfaces.h').read()
wine = ''.join(open('/usr/include/wine/wine/windows/' + h).read() for h in ['uiautomationcore.h', 'uiautomationcoreapi.h', 'uiautomationclient.h'])
body = src[src.index('namespace ComTypes'):]
body = body[body.index('{') + 1:]
out = []
# split into top-level items by scanning braces
i = 0; items = []
while i < len(body):
    m = re.compile(r'\s*(enum\s+(\w+)|struct\s+(\w+)|namespace\s+Constants|JUCE_COMCLASS\s*\((\w+),\s*"([^"]+)"\)|interface\s+(\w+)\s*;|#undef\s+(\w+)|}\s*//\s*namespace\s+ComTypes)', re.S).match(body, i)
    if not m:
        j = body.find('\n', i); i = (j + 1) if j >= 0 else len(body); continue
    if m.group(0).strip().startswith('}'): break
    start = m.start(1)
    if m.group(6) or m.group(7):
        i = m.end(); continue
    # find matching closing brace + ';'
    k = body.index('{', m.end() - 1 if m.group(0).endswith('{') else m.end())
    depth = 0; p = k
    while True:
        c = body[p]
        if c == '{': depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0: break
        p += 1
    end = body.index(';', p) + 1 if not m.group(0).strip().startswith('namespace') else p + 1
    items.append((m, body[start:end])); i = end
def declared(name): return re.search(r'\b%s\b' % re.escape(name), wine) is not None
for m, text in items:
    if m.group(2) or m.group(3):
        name = m.group(2) or m.group(3)
        if declared(name): continue
        out.append(text)
    elif m.group(4):
        name, guid = m.group(4), m.group(5)
        if declared(name): continue
        t = re.sub(r'JUCE_COMCLASS\s*\(\w+,\s*"[^"]+"\)', 'MIDL_INTERFACE("%s") %s' % (guid, name), text)
        t = t.replace('JUCE_COMCALL', 'virtual HRESULT STDMETHODCALLTYPE')
        out.append(t)
    else:  # Constants
        for cm in re.finditer(r'const long (\w+) = (\d+);', text):
            if not declared(cm.group(1)):
                out.append('#ifndef %s\n#define %s %s\n#endif' % (cm.group(1), cm.group(1), cm.group(2)))
hdr = ['/* generated at set-up by windows/sysroot/generate/uiautomation.py: UIA declarations missing from Wine 8, from JUCE 7.0.5\'s MinGW fallbacks */',
       '#include_next <uiautomation.h>', '#if defined(__cplusplus) && !defined(__SHIM_UIAUTOMATION_H)', '#define __SHIM_UIAUTOMATION_H',
       'interface IRawElementProviderFragmentRoot;', 'interface IRawElementProviderFragment;']
open(sys.argv[1] + '/uiautomation.h', 'w').write('\n'.join(hdr + out + ['#endif', '']))

