#!/usr/bin/env python3
"""unknwn.h for the Microsoft-ABI build: Wine's header, read from the installed libwine-dev, with the
Windows SDK's C++ conveniences that the framework uses and Wine leaves out: the templated
IUnknown::QueryInterface(Q**), IID_PPV_ARGS and the IFACEMETHOD macros.

    unknwn.py OUTPUT_DIR"""
import os
import sys

WINE_HEADER = '/usr/include/wine/wine/windows/unknwn.h'
IUNKNOWN = 'MIDL_INTERFACE("00000000-0000-0000-c000-000000000046")'

text = open(WINE_HEADER).read()

start = text.index(IUNKNOWN)
end_of_interface = text.index('END_INTERFACE', start)
close = text.index('};', end_of_interface) + 2
helper = ('template <class Q> HRESULT STDMETHODCALLTYPE QueryInterface(Q **pp) '
          '{ return QueryInterface(__uuidof(Q), (void **)pp); }\n\n    ')
text = (text[:start] + 'extern "C++" {\n' + text[start:end_of_interface] + helper
        + text[end_of_interface:close] + '\n} /* extern "C++" */' + text[close:])

tail = '#endif /* __unknwn_h__ */'
additions = '''#if defined(__cplusplus) && !defined(IID_PPV_ARGS)
extern "C++" {
template <typename T> void **IID_PPV_ARGS_Helper(T **pp) { (void)static_cast<IUnknown *>(*pp); return reinterpret_cast<void **>(pp); }
}
#define IID_PPV_ARGS(ppType) __uuidof(**(ppType)), IID_PPV_ARGS_Helper(ppType)
#endif
#ifndef IFACEMETHOD
#define IFACEMETHOD(method) STDMETHOD(method)
#define IFACEMETHOD_(type, method) STDMETHOD_(type, method)
#define IFACEMETHODIMP STDMETHODIMP
#define IFACEMETHODIMP_(type) STDMETHODIMP_(type)
#endif
'''
position = text.rindex(tail)
text = text[:position] + additions + text[position:]

os.makedirs(sys.argv[1], exist_ok=True)
with open(os.path.join(sys.argv[1], 'unknwn.h'), 'w') as out:
    out.write('/* generated at set-up from ' + WINE_HEADER + ' by windows/sysroot/generate/unknwn.py */\n' + text)
