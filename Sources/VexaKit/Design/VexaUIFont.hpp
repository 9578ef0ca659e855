// The interface font: Inter (Debian's fonts-inter, with the Turkish letters), with colour emoji
// and DejaVu behind it for anything Inter lacks. Both programs with windows call this once,
// after the application object exists and before any view loads.
#pragma once

void vexaInstallUIFont();
