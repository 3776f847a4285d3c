# Palvero's version, declared once: the main build's project(), and through it the plug-ins, the
# About box, the Windows version resource, the installer and the Debian package, and the Windows
# build description all take it from here.
set(PALVERO_VERSION 1.0.1)
