#pragma once

#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>

class QPushButton;
class QFrame;

// A label that reports clicks: the about box's links.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The about box: program and database versions, the maker's links and the
// database server's note. Modal, borderless; Escape or OK closes it. Reading
// the database version never fails visibly: any error leaves it empty.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    static const char* const SiteAddress;
    static const char* const MailAddress;
    static const char* const FirebirdAddress;

    // How links are opened; the desktop's program by default. Tests replace
    // it so that nothing is launched. An empty function restores the default.
    using UrlOpener = std::function<void(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);

    void ShowAbouBox();
    void LoadMessages();
    void OpenSite();
    void OpenMail();
    void OpenFirebird();

    QFrame* CaptionPanel;
    QLabel* Title;
    QLabel* Image2;
    QLabel* ProgramIcon;
    QLabel* Label1;
    QLabel* Version;
    QLabel* labelVersion;
    QLabel* DBVersion;
    QLabel* lbDatabaseVersion;
    QLabel* Label10;
    TLinkLabel* Label9;
    QLabel* Label11;
    TLinkLabel* Label12;
    TLinkLabel* Image1;
    QLabel* Label6;
    QLabel* Label3;
    QLabel* Copyright;
    QPushButton* butOK;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static void open(const QUrl& url);
};

// Shows the about box modally over parent and frees it.
void ShowAboutBox(QWidget* parent);
