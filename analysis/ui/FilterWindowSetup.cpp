/*
 * Builds the filter editor dialog and moves its contents to and from a FilterEditorValues. Each
 * criterion is one grid row of check box, field, operator and text, with a conjunction between one
 * row and the next. The constructor keeps each row control under two members, its own name and an
 * array indexed by row, and values and setValues work through the arrays. setValues fills the
 * controls, OK only accepts the dialog, and values reads what the controls hold at the time of the
 * call.
 */
#include "analysis/ui/FilterWindowSetup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/GlobalFilter.h"
#include "analysis/QueryEngine.h"
#include "base/Guard.h"
#include "analysis/ui/QueryWindowControls.h"
#include "base/ui/WindowPlacement.h"

namespace vantrel {

using editor::named;

namespace {

constexpr const char *kTopText = "This filter will only be used for the query it is attached to.";
constexpr const char *kHelpText =
    "To filter records, select a field, operator, and the text for each criteria. You can then use the "
    "boolean AND and OR to use multiple criteria. Criteria are turned on by clicking on the check box next "
    "to each criteria line.";

} // namespace

TFilterWindowSetup::TFilterWindowSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FilterWindowSetup"));
    setWindowTitle(QStringLiteral("Filter Editor"));
    // Blocks the parent window while open, but not unrelated windows of the program.
    setWindowModality(Qt::WindowModal);
    useProgramFont(this);
    setFixedSize(522, 311);

    TopLabel = named(new QLabel(QString::fromLatin1(kTopText), this), "TopLabel");
    // Addresses of the named members, so that the loop can set them by index. These tables have
    // four rows and three joiners, and kCriteria must not exceed four, or the loop would read past
    // them.
    QCheckBox **checks[] = {&FieldFilterCheckBox1, &FieldFilterCheckBox2, &FieldFilterCheckBox3, &FieldFilterCheckBox4};
    QComboBox **fields[] = {&FieldCombo1, &FieldCombo2, &FieldCombo3, &FieldCombo4};
    QComboBox **operators[] = {&OperatorCombo1, &OperatorCombo2, &OperatorCombo3, &OperatorCombo4};
    QLineEdit **texts[] = {&TextEdit1, &TextEdit2, &TextEdit3, &TextEdit4};
    QComboBox **joiners[] = {&Conjunction1, &Conjunction2, &Conjunction3};
    static const char *const checkNames[] = {"FieldFilterCheckBox1", "FieldFilterCheckBox2", "FieldFilterCheckBox3",
                                             "FieldFilterCheckBox4"};
    static const char *const fieldNames[] = {"FieldCombo1", "FieldCombo2", "FieldCombo3", "FieldCombo4"};
    static const char *const operatorNames[] = {"OperatorCombo1", "OperatorCombo2", "OperatorCombo3", "OperatorCombo4"};
    static const char *const textNames[] = {"TextEdit1", "TextEdit2", "TextEdit3", "TextEdit4"};
    static const char *const joinerNames[] = {"Conjunction1", "Conjunction2", "Conjunction3"};

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    // Grid row 0 is left for the column labels, so criterion k sits in row k + 1. The loop has to
    // come before those labels, which are tied to the controls of the first row.
    for (int k = 0; k < kCriteria; ++k) {
        const QString row = QString::number(k + 1);
        on_[k] = *checks[k] = named(new QCheckBox(this), checkNames[k]);
        on_[k]->setAccessibleName(QStringLiteral("Criterion %1 on").arg(row));
        field_[k] = *fields[k] = editor::pickList(this, fieldNames[k], kFilterFieldNames);
        field_[k]->setAccessibleName(QStringLiteral("Field: %1").arg(row));
        op_[k] = *operators[k] = editor::pickList(this, operatorNames[k], kOperatorNames);
        op_[k]->setAccessibleName(QStringLiteral("Operator: %1").arg(row));
        text_[k] = *texts[k] = named(new QLineEdit(this), textNames[k]);
        text_[k]->setAccessibleName(QStringLiteral("Text: %1").arg(row));
        field_[k]->setFixedWidth(100);
        op_[k]->setFixedWidth(120);
        text_[k]->setFixedWidth(170);
        grid->addWidget(on_[k], k + 1, 0);
        grid->addWidget(field_[k], k + 1, 1);
        grid->addWidget(op_[k], k + 1, 2);
        grid->addWidget(text_[k], k + 1, 3);
        // A conjunction joins a row to the next, so the last row has none: conjunction_[0] stands
        // between criteria 1 and 2, conjunction_[2] between 3 and 4.
        if (k < kCriteria - 1) {
            conjunction_[k] = *joiners[k] = editor::pickList(this, joinerNames[k], kFilterConjunctions);
            conjunction_[k]->setAccessibleName(QStringLiteral("Join criterion %1 to criterion %2")
                                                   .arg(row, QString::number(k + 2)));
            conjunction_[k]->setFixedWidth(60);
            grid->addWidget(conjunction_[k], k + 1, 4);
        }
    }
    // The column labels name the first row's controls; the rows below carry their own names.
    grid->addWidget(editor::labelFor(this, "Field:", FieldCombo1), 0, 1);
    grid->addWidget(editor::labelFor(this, "Operator:", OperatorCombo1), 0, 2);
    grid->addWidget(editor::labelFor(this, "Text:", TextEdit1), 0, 3);
    // Column 5 holds nothing and takes the spare width, so the fixed-width columns stay together
    // at the left.
    grid->setColumnStretch(5, 1);

    HelpLabel = named(new QLabel(QString::fromLatin1(kHelpText), this), "HelpLabel");
    // The help text is one long line that would not fit the fixed width of the window without
    // wrapping.
    HelpLabel->setWordWrap(true);
    OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    OKButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(TopLabel);
    layout->addLayout(grid);
    layout->addWidget(HelpLabel);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Row by row, left to right, then OK.
    QWidget *previous = nullptr;
    for (int k = 0; k < kCriteria; ++k)
        for (QWidget *w : {static_cast<QWidget *>(on_[k]), static_cast<QWidget *>(field_[k]),
                           static_cast<QWidget *>(op_[k]), static_cast<QWidget *>(text_[k]),
                           k < kCriteria - 1 ? static_cast<QWidget *>(conjunction_[k]) : nullptr}) {
            // The last row gives a null pointer in place of a conjunction.
            if (!w)
                continue;
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    setTabOrder(previous, OKButton);

    connect(OKButton, &QPushButton::clicked, this, guardedSlot([this] { accept(); }));
}

void TFilterWindowSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on each show, so a dialog moved by the user is centred again the next time.
    centreOnScreen(this);
}

FilterEditorValues TFilterWindowSetup::values() const
{
    FilterEditorValues v;
    // Rows that are switched off are read too, so their field, operator and text are kept.
    for (int k = 0; k < kCriteria; ++k) {
        v.on[k] = on_[k]->isChecked();
        // The combo boxes give positions in their lists, not texts, and -1 when there is no
        // current entry, so the order of the list entries matters to the code that uses the
        // values.
        v.field[k] = field_[k]->currentIndex();
        v.op[k] = op_[k]->currentIndex();
        v.text[k] = text_[k]->text();
    }
    for (int k = 0; k < kCriteria - 1; ++k)
        v.conjunction[k] = conjunction_[k]->currentIndex();
    return v;
}

void TFilterWindowSetup::setValues(const FilterEditorValues &v)
{
    for (int k = 0; k < kCriteria; ++k) {
        on_[k]->setChecked(v.on[k]);
        editor::choose(field_[k], v.field[k]);
        editor::choose(op_[k], v.op[k]);
        text_[k]->setText(v.text[k]);
    }
    // One conjunction fewer than criteria; the constructor creates no control for the last row.
    for (int k = 0; k < kCriteria - 1; ++k)
        editor::choose(conjunction_[k], v.conjunction[k]);
}

} // namespace vantrel
