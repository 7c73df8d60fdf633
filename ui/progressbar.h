#pragma once

#include <QLabel>

// A label that paints a bar over a percentage of its width, in its foreground colour.
// GUI thread only.
class ProgressBar : public QLabel
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget *parent = nullptr);

    // Percent of the width, not clamped; callers pass 0..100.
    void setValue(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int value = 0;
};
