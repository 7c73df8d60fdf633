#pragma once

#include <QDoubleSpinBox>

// A double spin box that tells when the user has committed a value: Return, Enter or a step.
// Values set from code stay silent. GUI thread only.
class DoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit DoubleSpinBox(QWidget *parent = nullptr);

    void stepBy(int steps) override;

signals:
    void inputFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
