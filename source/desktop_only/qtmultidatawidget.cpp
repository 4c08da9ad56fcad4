/*
 * Builds a form from MultiData rows and writes the user's edits back into them. The constructor
 * makes the widgets for each row and layoutRows places them by hand, again on each resize and each
 * section toggle. A slot finds its row through sender() and rowOf(), updates the value and then
 * emits dataEdited. The form keeps bare pointers to the rows, so they must outlive its use.
 */
#include "qtmultidatawidget.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

namespace {

// The values must match the order of the alternatives in MultiData::Value, since kind() is the
// variant's index.
enum RowKind : int
{
    kChoiceRow = 0,
    kIntegerRow = 1,
    kDecimalRow = 2,
    kButtonRow = 3,
    kTextRow = 4,
    kSectionHeaderRow = 5,
};

constexpr int kRowHeight = 24;

// The number fields work in the C locale like every number text of the program; the
// user's locale would take "2,5" and refuse the "2.5" the field shows.
QLineEdit* numberField(QWidget* parent, QValidator* validator, const QString& text)
{
    QLineEdit* field = new QLineEdit(parent);
    // The field becomes the validator's owner and deletes it along with itself.
    validator->setParent(field);
    validator->setLocale(QLocale::c());
    field->setValidator(validator);
    field->setText(text);
    return field;
}

} // namespace

// The value starts as the variant's first alternative, a choice without entries.
MultiData::MultiData(std::string caption) : label(std::move(caption))
{
}

void MultiData::setChoices(std::vector<std::string> choices)
{
    // Replaces the whole value, and so the row's kind. A form already built keeps the widgets of
    // the old kind, so call this before building one.
    value = MultiDataChoice{std::move(choices), 0};
}

void MultiData::setButtonAction(std::function<void()> action)
{
    value = MultiDataButton{std::move(action)};
}

void MultiData::setText(std::string text)
{
    value = MultiDataText{std::move(text)};
}

qtMultiDataWidget::qtMultiDataWidget(QWidget* parent, std::vector<MultiData*> dataRows) : QWidget(parent)
{
    for (MultiData* data : dataRows) {
        // hidden is read only here; changing it later does not add or remove widgets.
        if (!data || data->hidden)
            continue;
        Row row;
        row.data = data;
        const QString label = QString::fromStdString(data->label);
        const int kind = data->kind();
        // Buttons and section headers carry the label themselves.
        if (kind != kButtonRow && kind != kSectionHeaderRow) {
            row.caption = new QLabel(label, this);
            row.caption->adjustSize();
        }
        switch (kind) {
        case kChoiceRow: {
            const auto& choice = std::get<MultiDataChoice>(data->value);
            QComboBox* box = new QComboBox(this);
            for (const std::string& entry : choice.choices)
                box->addItem(QString::fromStdString(entry), QVariant());
            box->setCurrentIndex(static_cast<int>(choice.selected));
            // activated comes from the user's choice and not from setCurrentIndex. It also comes
            // when the same entry is picked again, so dataEdited does not prove a change.
            connect(box, QOverload<int>::of(&QComboBox::activated), this,
                    &qtMultiDataWidget::stringArrayIndexChanged);
            row.widgets.push_back(box);
            break;
        }
        case kIntegerRow: {
            const auto& number = std::get<MultiDataInteger>(data->value);
            QLineEdit* field = numberField(this, new QIntValidator(number.minimum, number.maximum),
                                           QString::number(number.value));
            // Sent on Return or loss of focus, and only for text the validator accepts, so the
            // slot does not see half-typed numbers.
            connect(field, &QLineEdit::editingFinished, this, &qtMultiDataWidget::intWithLimitsEdited);
            row.widgets.push_back(field);
            break;
        }
        case kDecimalRow: {
            const auto& number = std::get<MultiDataDecimal>(data->value);
            QLineEdit* field = numberField(this, new QDoubleValidator(number.minimum, number.maximum, 3),
                                           QString::number(number.value, 'g', 6));
            connect(field, &QLineEdit::editingFinished, this, &qtMultiDataWidget::doubleWithLimitsEdited);
            row.widgets.push_back(field);
            break;
        }
        case kButtonRow: {
            QPushButton* button = new QPushButton(label, this);
            connect(button, &QPushButton::pressed, this, &qtMultiDataWidget::buttonIDPressed);
            row.widgets.push_back(button);
            break;
        }
        case kTextRow:
            row.widgets.push_back(new QLabel(QString::fromStdString(std::get<MultiDataText>(data->value).text), this));
            break;
        case kSectionHeaderRow: {
            // The arrow lies over the left end of the button: made after it.
            QPushButton* button = new QPushButton(label, this);
            button->setFlat(true);
            // A widget's own sheet wins over one set on its parents, so a button border defined
            // for the whole form does not appear here.
            button->setStyleSheet("QPushButton { border: none; border-image: none; }");
            button->adjustSize();
            QToolButton* arrow = new QToolButton(this);
            arrow->setStyleSheet("QToolButton { border: 0px; }");
            arrow->setArrowType(std::get<MultiDataSectionHeader>(data->value).expanded ? Qt::DownArrow
                                                                                       : Qt::RightArrow);
            connect(arrow, &QToolButton::pressed, this, &qtMultiDataWidget::sectionHeaderToggled);
            connect(button, &QPushButton::pressed, this, &qtMultiDataWidget::sectionHeaderToggled);
            // The order matters: layoutRows takes the first widget as the arrow and the second as
            // the button.
            row.widgets.push_back(arrow);
            row.widgets.push_back(button);
            break;
        }
        }
        rows.push_back(std::move(row));
    }
    layoutRows();
}

// Works in two passes. The first finds the caption column and the collapsed sections, which all
// rows depend on; the second shows or hides each row and moves y down past the shown ones.
void qtMultiDataWidget::layoutRows()
{
    const int w = width();
    int captionColumn = 0;
    bool anyCaption = false;
    std::set<std::string> collapsed;
    for (const Row& row : rows) {
        if (row.caption) {
            anyCaption = true;
            // Rows that are hidden by a section count too, so the column does not shift when a
            // section is toggled.
            captionColumn = std::max(captionColumn, row.caption->width());
        }
        // Headers count even when they are hidden themselves, so an inner section keeps its own
        // state while an outer one is collapsed.
        if (const auto* header = std::get_if<MultiDataSectionHeader>(&row.data->value); header && !header->expanded)
            collapsed.insert(header->section);
    }
    // Captions start at x = 10, so a widest caption of 80 puts the fields at 95 and leaves a gap
    // of 5.
    captionColumn = anyCaption ? captionColumn + 15 : 0;

    int y = 0;
    int minimumWidth = 200;
    int previousKind = -1; // of the last shown row
    for (Row& row : rows) {
        const auto& sections = row.data->sections;
        // A row without sections passes the test and stays visible.
        const bool shown = std::none_of(sections.begin(), sections.end(),
                                        [&](const std::string& s) { return collapsed.count(s) > 0; });
        if (row.caption)
            row.caption->setVisible(shown);
        for (QWidget* widget : row.widgets)
            widget->setVisible(shown);
        // A hidden row takes no height and leaves previousKind as it was.
        if (!shown)
            continue;

        // Centres the caption in the row: a height of 16 gives an offset of 4.
        const int offset = row.caption ? (kRowHeight - row.caption->height()) / 2 : 0;
        if (row.caption)
            row.caption->move(10, y + offset);
        const int kind = row.data->kind();
        QWidget* first = row.widgets.front();
        switch (kind) {
        case kChoiceRow:
            // The box goes below its caption and spans the form: 24 for the caption line and 26
            // for the box make the 50 added to y.
            first->setGeometry(10, y + 24, w - 20, 26);
            y += 50;
            break;
        case kTextRow: {
            QLabel* text = static_cast<QLabel*>(first);
            const int textWidth = w - captionColumn - 10;
            text->setWordWrap(true);
            text->setGeometry(captionColumn, y + offset, textWidth, std::max(1, text->heightForWidth(textWidth)));
            // The text starts level with its caption, so the offset counts as height: 48 of
            // wrapped text at offset 4 takes 52.
            y += std::max(kRowHeight, text->height() + offset);
            break;
        }
        case kIntegerRow:
        case kDecimalRow:
            // Fills the space right of the captions up to a margin of 10, but stays at least 50
            // wide on a narrow form.
            first->resize(std::max(50, w - captionColumn - 10), kRowHeight);
            first->move(captionColumn, y + (kRowHeight - first->height()) / 2);
            y += kRowHeight;
            break;
        case kButtonRow:
            // Sets a group of buttons apart from other rows; there is no extra space between
            // buttons or above a button that comes first.
            if (previousKind >= 0 && previousKind != kButtonRow)
                y += 10;
            first->setStyleSheet(first->styleSheet());
            first->setMinimumWidth(100);
            first->adjustSize();
            first->resize(first->width(), 30);
            first->move((w - first->width()) / 2, y);
            y += 40;
            break;
        case kSectionHeaderRow: {
            QToolButton* arrow = static_cast<QToolButton*>(first);
            arrow->adjustSize();
            // Set again on each layout, because a toggle only flips expanded and relies on this
            // line to turn the arrow.
            arrow->setArrowType(std::get<MultiDataSectionHeader>(row.data->value).expanded ? Qt::DownArrow
                                                                                           : Qt::RightArrow);
            arrow->move(10, y + 3);
            row.widgets[1]->move(14, y - 2);
            y += kRowHeight;
            break;
        }
        }
        // A field that fills the row asks for one pixel less than the current width: at 640,
        // choice and number rows give 639. Without the -1 the minimum would equal the width and
        // the form could not be made narrower.
        minimumWidth = std::max(minimumWidth, first->x() + first->width() - 1 + 10);
        y += 5;
        previousKind = kind;
    }
    // If the form is smaller than this, Qt enlarges it, and resizeEvent then lays the rows out for
    // the new size.
    setMinimumSize(minimumWidth, y);
}

// Gives null for a widget that is in no row, and also when a slot is called directly and sender()
// is null.
qtMultiDataWidget::Row* qtMultiDataWidget::rowOf(QObject* widget)
{
    for (Row& row : rows)
        if (std::find(row.widgets.begin(), row.widgets.end(), widget) != row.widgets.end())
            return &row;
    return nullptr;
}

void qtMultiDataWidget::buttonIDPressed()
{
    Row* row = rowOf(sender());
    if (!row)
        return;
    // The action runs before dataEdited, which is emitted even when the action is empty.
    if (auto* button = std::get_if<MultiDataButton>(&row->data->value); button && button->action)
        button->action();
    emit dataEdited(row->data);
}

void qtMultiDataWidget::intWithLimitsEdited()
{
    Row* row = rowOf(sender());
    // Null as well when the row's value was given another kind after the form was built; the edit
    // is then ignored.
    auto* number = row ? std::get_if<MultiDataInteger>(&row->data->value) : nullptr;
    if (!number)
        return;
    // toInt reads in the C locale, matching the field, and gives 0 for text that is not a number.
    number->value = static_cast<QLineEdit*>(row->widgets.front())->text().toInt();
    emit dataEdited(row->data);
}

void qtMultiDataWidget::doubleWithLimitsEdited()
{
    Row* row = rowOf(sender());
    auto* number = row ? std::get_if<MultiDataDecimal>(&row->data->value) : nullptr;
    if (!number)
        return;
    number->value = static_cast<QLineEdit*>(row->widgets.front())->text().toDouble();
    emit dataEdited(row->data);
}

void qtMultiDataWidget::stringArrayIndexChanged(int newIndex)
{
    Row* row = rowOf(sender());
    auto* choice = row ? std::get_if<MultiDataChoice>(&row->data->value) : nullptr;
    if (!choice)
        return;
    choice->selected = newIndex;
    emit dataEdited(row->data);
}

void qtMultiDataWidget::sectionHeaderToggled()
{
    Row* row = rowOf(sender());
    auto* header = row ? std::get_if<MultiDataSectionHeader>(&row->data->value) : nullptr;
    if (!header)
        return;
    std::printf("\nsectionHeaderToggled");
    // Must come before layoutRows, which reads expanded; listeners to dataEdited then find the
    // rows already moved.
    header->expanded = !header->expanded;
    layoutRows();
    emit dataEdited(row->data);
}

void qtMultiDataWidget::paintEvent(QPaintEvent*)
{
    // The style's plain widget primitive, so that a style sheet's background shows.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void qtMultiDataWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Field widths, text wrapping and button positions depend on the form's width.
    layoutRows();
}
