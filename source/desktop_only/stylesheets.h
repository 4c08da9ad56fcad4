#pragma once

// The style-sheet texts that several windows share. Each call builds a new text.

#include "utilities/growstring.h"

// The whole window's sheet: white text in 12-pixel type, grey when disabled.
GrowString applicationStyleSheet();
// The push buttons of dialogs: the blue primary button or the grey plain one.
GrowString pushButtonStyleSheet(bool primary);
GrowString comboBoxStyleSheet();
// The generic tool panel behind the colour chooser and the swatch row.
GrowString genericPanelStyleSheet();
// The pop-up menus of the tray, the tool panel, the preview chooser and the curve editor.
GrowString floatingMenuStyleSheet();
