#include "qtmultidatawidget.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace {

// The row as one line of text: its caption and its current value.
QString describe(const MultiData& row)
{
    const QString label = QString::fromStdString(row.label);
    switch (row.kind()) {
    case 0: {
        const auto& choice = std::get<MultiDataChoice>(row.value);
        const bool valid = choice.selected >= 0 && choice.selected < std::int64_t(choice.choices.size());
        return valid ? label + ": " + QString::fromStdString(choice.choices[size_t(choice.selected)]) : label;
    }
    case 1:
        return label + ": " + QString::number(std::get<MultiDataInteger>(row.value).value);
    case 2:
        return label + ": " + QString::number(std::get<MultiDataDecimal>(row.value).value, 'g', 6);
    case 4:
        return label + ": " + QString::fromStdString(std::get<MultiDataText>(row.value).text);
    default:
        return label;
    }
}

} // namespace

MultiData::MultiData(std::string caption) : label(std::move(caption))
{
}

void MultiData::setChoices(std::vector<std::string> choices)
{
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

qtMultiDataWidget::qtMultiDataWidget(QWidget* parent, std::vector<MultiData*> dataRows)
    : QWidget(parent), rows(std::move(dataRows))
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    for (MultiData* row : rows) {
        if (!row || row->hidden)
            continue;
        QLabel* caption = new QLabel(describe(*row), this);
        caption->setWordWrap(true);
        layout->addWidget(caption);
        captions.push_back(caption);
    }
}
