#pragma once

// The primary screen's device pixel ratio. main writes it once, before the main window
// is built; the widgets that load skin pictures at run time read it. 1 until then.
extern float screenDevicePixelRatio;
