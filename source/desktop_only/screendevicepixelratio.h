#pragma once

// The primary screen's device pixel ratio. main writes it once, before the main window
// is built; the widgets that load skin pictures at run time read it. 1 until then.
extern float screenDevicePixelRatio;

class QPixmap;

// A skin picture (made at twice the logical size) for the screen: at the screen's ratio,
// or scaled smoothly to half its size when the ratio is exactly 1.
QPixmap skinPixmapForScreen(const char* path);
