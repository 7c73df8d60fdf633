#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// The program keeps "./Setting.ini" in its working directory: tests run it in a fresh one,
// removed again with this object. Destroy windows before it, so their settings land here.
class TemporaryWorkingDirectory
{
public:
    TemporaryWorkingDirectory()
        : previous(QDir::currentPath())
        , entered(dir.isValid() && QDir::setCurrent(dir.path()))
    {}
    ~TemporaryWorkingDirectory() { QDir::setCurrent(previous); }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory &) = delete;
    TemporaryWorkingDirectory &operator=(const TemporaryWorkingDirectory &) = delete;

    bool isValid() const { return entered; }
    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
    QString previous;
    bool entered;
};
