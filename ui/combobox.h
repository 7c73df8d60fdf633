#pragma once

#include <QComboBox>

// A combo box that only the mouse (through its list) and the program can change: wheel and
// keys pass on to the parent. Announces every opening of its list so that a receiver can
// refill it first. GUI thread only.
class ComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ComboBox(QWidget *parent = nullptr);

    void showPopup() override;

signals:
    void dropDwon();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
