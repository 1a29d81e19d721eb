// SPDX-License-Identifier: MIT
#pragma once

class QApplication;

// Names the program to the desktop: its name and version, the desktop entry it belongs to (which
// lets Wayland compositors and task bars match the window to its installed entry and icon), and
// the window icon, drawn at build time from the SVG file that is installed as the application icon.
void set_application_identity(QApplication& application);
