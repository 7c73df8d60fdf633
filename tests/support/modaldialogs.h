#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Qt's file dialog keeps its history and last directory in the user's "QtProject" settings.
// A test points the user configuration into a directory of its own before its first dialog,
// so that it neither reads the user's dialog state nor leaves its own behind.
inline bool keepUserSettingsIn(const QString &dir)
{
    return qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir));
}

// Answers the modal dialogs that a click opens, the way a user does. The click returns only
// once its dialog has closed, so the answers are queued before it and given, in order, from
// a timer that runs in the dialog's own event loop. Each answer waits until the active modal
// widget is the kind it expects.
class ModalAnswers : public QObject
{
public:
    struct Answer
    {
        std::function<bool(QWidget *)> expects;
        std::function<void(QWidget *)> act;
    };

    ModalAnswers()
    {
        idle.start();
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, &ModalAnswers::poll);
        timer.start();
    }

    ModalAnswers &then(const Answer &answer)
    {
        answers.append(answer);
        return *this;
    }

    // Every queued answer has been given.
    bool done() const { return answers.isEmpty(); }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            idle.start();
            return;
        }
        // A dialog that no answer fits is closed, so that the test fails instead of hanging.
        if (idle.hasExpired(GiveUpMs)) {
            const auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            qWarning() << "Closing an unanswered dialog:" << modal
                       << (edit ? edit->text() : QString()) << QApplication::activePopupWidget()
                       << answers.size() << "answers left";
            modal->close();
            idle.start();
            return;
        }
        if (answers.isEmpty() || !answers.first().expects(modal))
            return;
        idle.start();
        const Answer answer = answers.takeFirst();
        // Acting may open the next dialog, whose loop must not run inside this timer's slot:
        // a timer does not fire again while its slot is still running.
        QTimer::singleShot(0, modal, [answer, modal] { answer.act(modal); });
    }

    static constexpr qint64 GiveUpMs = 10000;
    QTimer timer;
    QElapsedTimer idle;
    QList<Answer> answers;
};

// The button that accepts the file dialog: Open or Save.
inline QPushButton *acceptButton(QFileDialog *dialog)
{
    auto *box = dialog->findChild<QDialogButtonBox *>();
    if (!box)
        return nullptr;
    return box->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                       : QDialogButtonBox::Open);
}

// Types text into the file dialog's name field and clicks Open or Save. Calls inspect first,
// if given, with the dialog as it opened.
inline ModalAnswers::Answer typeFileName(const QString &text,
                                         std::function<void(QFileDialog *)> inspect = {})
{
    return {[](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
            [text, inspect](QWidget *w) {
                auto *dialog = static_cast<QFileDialog *>(w);
                if (inspect)
                    inspect(dialog);
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QPushButton *accept = acceptButton(dialog);
                if (!edit || !accept)
                    return;
                // The dialog lists its directory in the background; its completion list
                // then opens and takes the input, and the name field may be reset meanwhile.
                // So, as a user would, the list is dismissed, the name typed again where it
                // was lost, and the button clicked once the dialog enables it, until the
                // dialog has gone; but not while a question of the dialog's own is open.
                const auto finish = [dialog, edit, accept, text] {
                    if (QApplication::activeModalWidget() != dialog || !dialog->isVisible())
                        return;
                    if (QWidget *popup = QApplication::activePopupWidget()) {
                        QTest::keyClick(popup, Qt::Key_Escape);
                    } else if (edit->text() != text) {
                        edit->selectAll();
                        QTest::keyClicks(edit, text);
                    } else if (accept->isEnabled()) {
                        QTest::mouseClick(accept, Qt::LeftButton);
                    }
                };
                auto *retry = new QTimer(dialog);
                retry->setInterval(100);
                QObject::connect(retry, &QTimer::timeout, dialog, finish);
                retry->start();
                finish();
            }};
}

enum class DialogCancel { CancelButton, EscapeKey, CloseWindow };

// Leaves the file dialog without a choice. Calls inspect first, if given.
inline ModalAnswers::Answer cancelFileDialog(DialogCancel how = DialogCancel::CancelButton,
                                             std::function<void(QFileDialog *)> inspect = {})
{
    return {[](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
            [how, inspect](QWidget *w) {
                auto *dialog = static_cast<QFileDialog *>(w);
                if (inspect)
                    inspect(dialog);
                switch (how) {
                case DialogCancel::CancelButton:
                    if (auto *box = dialog->findChild<QDialogButtonBox *>())
                        if (QPushButton *cancel = box->button(QDialogButtonBox::Cancel))
                            QTest::mouseClick(cancel, Qt::LeftButton);
                    break;
                case DialogCancel::EscapeKey:
                    // A completion list that typing has opened takes the first Escape.
                    if (QWidget *popup = QApplication::activePopupWidget())
                        QTest::keyClick(popup, Qt::Key_Escape);
                    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                                    Qt::Key_Escape);
                    break;
                case DialogCancel::CloseWindow:
                    dialog->close();
                    break;
                }
            }};
}

// Clicks one of the message box's standard buttons.
inline ModalAnswers::Answer pressMessageBoxButton(QMessageBox::StandardButton which)
{
    return {[](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; },
            [which](QWidget *w) {
                if (QAbstractButton *button = static_cast<QMessageBox *>(w)->button(which))
                    QTest::mouseClick(button, Qt::LeftButton);
            }};
}
