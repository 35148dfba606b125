#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class Ui_FilePicker {
public:
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLineEdit* lineEdit = nullptr;
    QPushButton* search = nullptr;

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("FilePicker"));
        form->resize(250, 48);
        horizontalLayout_2 = new QHBoxLayout(form);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        lineEdit = new QLineEdit(form);
        lineEdit->setObjectName(QStringLiteral("lineEdit"));
        lineEdit->setMinimumHeight(30);
        horizontalLayout_2->addWidget(lineEdit);
        search = new QPushButton(form);
        search->setObjectName(QStringLiteral("search"));
        search->setFixedSize(30, 30);
        horizontalLayout_2->addWidget(search);
        form->setWindowTitle(QCoreApplication::translate("FilePicker", "Form"));
        search->setText(QStringLiteral("..."));
    }
};

// A file name field with a browse button. Every change of the text, the end of editing and a
// choice in the file dialog are reported by fileChanged. UI thread only.
class FilePicker : public QWidget {
    Q_OBJECT
public:
    // What the browse dialog chooses.
    enum FileMode { SaveFile = 0, OpenFile = 1 };

    explicit FilePicker(QWidget* parent = nullptr);

    void setMode(FileMode mode) { m_mode = mode; }
    FileMode mode() const { return m_mode; }
    void setFilter(const QString& filter) { m_filter = filter; }
    QString filter() const { return m_filter; }
    void setPath(QString& path);
    QString getPath() const;
    int cursorPosition() const;
    void setCursorPosition(int position);

signals:
    void fileChanged(QString newFile);

public slots:
    // Opens the file dialog of the mode; a non-empty choice goes into the field.
    void chooseFile();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_FilePicker m_ui;
    QString m_filter = QStringLiteral("All Files(*.*)");
    FileMode m_mode = OpenFile;
};
