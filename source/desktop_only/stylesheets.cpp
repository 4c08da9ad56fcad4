/*
 * Returns fixed Qt style-sheet texts, each put together from adjacent string literals; apart from
 * pushButtonStyleSheet, which picks one of two texts by its flag, the functions take no input, and
 * none keeps state or touches a widget, so the caller has to set the text itself.
 */
#include "stylesheets.h"

GrowString applicationStyleSheet()
{
    // The literals are joined with nothing between them, so each rule must bring its own
    // semicolons and braces. Qt matches the property selector when a widget is polished, while
    // :disabled follows the widget's state.
    return GrowString("QWidget {"
                      "color: #ffffff;"
                      "font: 12px 'Segoe UI';"
                      "}"
                      "QWidget[enabled=\"false\"] {"
                      "color: #777777;"
                      "}"
                      "QWidget:disabled {"
                      "color: #777777;"
                      "}");
}

GrowString pushButtonStyleSheet(bool primary)
{
    GrowString text("");
    if (primary) {
        text += "QPushButton {color:#ffffff; border-radius:4px; background-color: rgba(55, 133, 205, 255); "
                "padding-left:15px; padding-right:15px; height:28px;}"
                "QPushButton::pressed { background-color: rgba(75, 153, 225, 255);}"
                "QPushButton::disabled { color:rgba(95, 173, 245, 255);}";
    } else {
        text += "QPushButton {color:#ffffff; border-radius:4px; background-color: #646464; "
                "padding-left:15px; padding-right:15px; height:28px;}"
                "QPushButton::pressed { background-color: #545454;}";
    }
    return text;
}

GrowString comboBoxStyleSheet()
{
    return GrowString("QComboBox {color:#ffffff; border-radius:4px; background-color: #646464; padding-left:15px; "
                      "padding-right:15px; height:24px;}"
                      "QComboBox::drop-down {border:0px; subcontrol-origin: padding; subcontrol-position: top right; "
                      "width: 0px; padding-right:10px; padding-left:0px;}"
                      "QComboBox::down-arrow {image: url(:/img/down_arrow.png)}"
                      "QComboBox QAbstractItemView { border: 0px; background-color: #000000;}");
}

GrowString genericPanelStyleSheet()
{
    // Without a selector the declarations go to the widget the sheet is set on and to its
    // children. The picture's outer 40 pixels are cut into corners and edges and drawn into
    // 20-pixel borders, at half their size.
    return GrowString("background: none;"
                      "border-image: url(:/img/generic_tool_bg.png) 40 40 40 40;"
                      "border-top: 20px transparent;"
                      "border-bottom: 20px transparent;"
                      "border-right: 20px transparent;"
                      "border-left: 20px transparent;");
}

GrowString floatingMenuStyleSheet()
{
    // Cuts and borders are both 8 pixels here, so the corners keep their size. The selected and
    // disabled rules set different properties, so an item in both states gets both.
    return GrowString("*{"
                      "font-size:11px;"
                      "background:transparent;"
                      "background-image:none;"
                      "border-image: url(:/img/floating_menu_bg_plain.png) 8 8 8 8;"
                      "border-top: 8px transparent;"
                      "border-bottom: 8px transparent;"
                      "border-right: 8px transparent;"
                      "border-left: 8px transparent;"
                      "}"
                      "QMenu::item::selected {background-color: #323232;}"
                      "QMenu::item::disabled {color: #444444;}");
}
