#pragma once
// The Filter Editor: the four field criteria of the query the Query Editor shows. It has no handlers of
// its own: whatever its controls hold when it closes, in whatever way, stays in them.
#include <QDialog>
#include <array>

#include "analysis/QueryEditorRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class TFilterWindowSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFilterWindowSetup(QWidget *parent = nullptr);

    QLabel *TopLabel;
    QCheckBox *FieldFilterCheckBox1, *FieldFilterCheckBox2, *FieldFilterCheckBox3, *FieldFilterCheckBox4;
    QComboBox *FieldCombo1, *FieldCombo2, *FieldCombo3, *FieldCombo4;
    QComboBox *OperatorCombo1, *OperatorCombo2, *OperatorCombo3, *OperatorCombo4;
    QLineEdit *TextEdit1, *TextEdit2, *TextEdit3, *TextEdit4;
    QComboBox *Conjunction1, *Conjunction2, *Conjunction3;
    QLabel *HelpLabel;
    QPushButton *OKButton;

    FilterEditorValues values() const;
    void setValues(const FilterEditorValues &values);

    // Rows 0 to 3.
    const std::array<QCheckBox *, kCriteria> &checks() const { return on_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::array<QCheckBox *, kCriteria> on_{};
    std::array<QComboBox *, kCriteria> field_{};
    std::array<QComboBox *, kCriteria> op_{};
    std::array<QLineEdit *, kCriteria> text_{};
    std::array<QComboBox *, kCriteria - 1> conjunction_{};
};

} // namespace vantrel
