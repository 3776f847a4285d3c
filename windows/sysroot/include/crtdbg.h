/* shim: Wine's <crtdbg.h> leaves out the report file handles of the UCRT's release build */
#include_next <crtdbg.h>
#ifndef __SHIM_CRTDBG_H
#define __SHIM_CRTDBG_H
#ifndef _CRTDBG_FILE_STDERR
typedef void *_HFILE;
#define _CRTDBG_INVALID_HFILE ((_HFILE)(intptr_t)-1)
#define _CRTDBG_HFILE_ERROR   ((_HFILE)(intptr_t)-2)
#define _CRTDBG_FILE_STDOUT   ((_HFILE)(intptr_t)-4)
#define _CRTDBG_FILE_STDERR   ((_HFILE)(intptr_t)-5)
#define _CRTDBG_REPORT_FILE   ((_HFILE)(intptr_t)-6)
#endif
#ifndef _DEBUG
#ifndef _CrtSetReportFile
#define _CrtSetReportFile(t, f) ((_HFILE)0)
#endif
#endif
#endif
