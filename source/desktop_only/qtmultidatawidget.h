#pragma once

// MultiData: one row of a small generated form (a choice, a number, a button, a text or
// a section header), owned by the caller, who reads the values back when the user is
// done. qtMultiDataWidget builds the form: a caption column and each row's widgets at
// computed positions. Every edit is written into its row, then dataEdited(row) follows.
// Number fields show, accept and read numbers in the C locale, as the program's texts.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

class QLabel;
class QPaintEvent;
class QResizeEvent;

// The values of the row kinds.
struct MultiDataChoice
{
    std::vector<std::string> choices;
    std::int64_t selected = 0;
};
struct MultiDataInteger
{
    int value = 0;
    int minimum = 0;
    int maximum = 0;
};
struct MultiDataDecimal
{
    double value = 0;
    double minimum = 0;
    double maximum = 0;
};
struct MultiDataButton
{
    std::function<void()> action; // may be empty
};
struct MultiDataText
{
    std::string text;
};
struct MultiDataSectionHeader
{
    std::string section;
    bool expanded = true;
};

struct MultiData
{
    // Kinds by index: 0 choice, 1 integer, 2 decimal, 3 button, 4 text, 5 section header.
    using Value = std::variant<MultiDataChoice, MultiDataInteger, MultiDataDecimal, MultiDataButton, MultiDataText,
        MultiDataSectionHeader>;

    // No sections, not hidden, an empty choice.
    explicit MultiData(std::string label);

    void setChoices(std::vector<std::string> choices); // the first entry selected
    void setButtonAction(std::function<void()> action);
    void setText(std::string text);
    int kind() const { return int(value.index()); }

    std::string label;
    std::vector<std::string> sections; // the row is hidden while any of them is collapsed
    bool hidden = false;               // no widgets at all
    Value value;
};

class qtMultiDataWidget : public QWidget
{
    Q_OBJECT

public:
    // One built row: its description, its caption (null for buttons and section
    // headers) and its widgets (a section header's arrow, then its button).
    struct Row
    {
        MultiData* data = nullptr;
        QLabel* caption = nullptr;
        std::vector<QWidget*> widgets;
    };

    // Null and hidden rows make no widgets.
    qtMultiDataWidget(QWidget* parent, std::vector<MultiData*> rows);

    // Places the shown rows for the current width and sets the minimum size.
    void layoutRows();

    std::vector<Row> rows;

signals:
    void dataEdited(MultiData* which);

public slots:
    void buttonIDPressed();
    void intWithLimitsEdited();
    void doubleWithLimitsEdited();
    void stringArrayIndexChanged(int newIndex);
    void sectionHeaderToggled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Row* rowOf(QObject* widget);
};
