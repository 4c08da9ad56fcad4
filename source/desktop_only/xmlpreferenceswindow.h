#pragma once

// XmlPreferencesWindow: the small fixed-size "Tindralux Preferences" window. Each row is
// a label and a check box or a list bound to one key of the store; a change is written
// to the store and its file at once and takes effect the next time the key is read.
// There is no OK or Cancel: "Close" only hides the window. The rows read the store
// when they are made, so opening the window changes nothing on disk.

#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QResizeEvent;
class XmlPreferences;

class XmlPreferencesWindow : public QWidget
{
    Q_OBJECT

public:
    // A separate top-level window over the parent, 500 × 250, titled, with its sheets.
    XmlPreferencesWindow(QWidget* parent, XmlPreferences* store);

    // Label "" shows the key. A stored index outside the choices shows no entry.
    void addCheckBox(const GrowString& key, bool defaultValue, const GrowString& label);
    void addChoice(const GrowString& key, const GrowArray<GrowString>& choices, int defaultValue,
                   const GrowString& label);

    XmlPreferences* store;
    QWidget* content;
    QPushButton* closeButton;
    GrowArray<QWidget*> rowControls;
    GrowArray<QLabel*> rowLabels;
    GrowArray<int> rowOffsets; // of the control against its label: 0 check box, -5 list
    GrowArray<GrowString> rowKeys;
    int width = 500;
    int height = 250;
    int topMargin = 50;
    int labelGap = 10;
    int rowSpacing = 5;
    int buttonMargin = 12;

public slots:
    void choiceValueChanged(int index);
    void checkValueChanged(int state);
    void closeButtonPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void appendRow(const GrowString& key, const GrowString& label, QWidget* control, int offset);
    int rowOfSender() const;
};

// The program's four preference rows, in their order, on a fresh window.
void addStandardPreferenceRows(XmlPreferencesWindow* window);
