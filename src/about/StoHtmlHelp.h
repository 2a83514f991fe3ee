#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QHelpEngine;
class QTextBrowser;

// The program's help viewer: serves the help requests of the program from
// the compiled help collection (Help/quillory.qhc) in a window of its own,
// with the table of contents beside the pages.
//
// Links between the pages are followed in the window; only web and mail
// addresses go to the desktop, and any other link does nothing. A topic
// chosen in the contents, by click or by arrow key, is shown at once.
//
// A relative help file is looked up in the current folder first and then
// beside the program, so the help works wherever the program is started
// from. A request for a file that is not a help collection, or for a
// collection that cannot be opened, does nothing. One instance for the run;
// ShutDown (also run by the destructor) closes its window.
class TStoHtmlHelpViewer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ViewerName = "StoHtmlHelp";
    static constexpr const char* DefaultHelpFile = "Help/quillory.qhc";

    explicit TStoHtmlHelpViewer(QObject* parent = nullptr);
    ~TStoHtmlHelpViewer() override;

    // The collection requests are served from; empty: DefaultHelpFile.
    QString HelpFile;

    // The file a request uses, after the lookup above; empty when there is none.
    QString ResolvedHelpFile() const;

    bool ShowTableOfContents();
    // A keyword of the collection's index, or "StoHtmlHelp: keyword".
    bool ShowKeyword(const QString& keyword);
    // A page of the collection; ".html" is added when the name has no
    // ".htm" or ".html" ending.
    bool ShowTopic(const QString& topic);
    void ShutDown();

    // The help window, while it exists.
    QWidget* window() const { return window_; }
    QTextBrowser* browser() const;
    QHelpEngine* engine() const { return engine_; }

private:
    bool open();
    void showPage(const QUrl& url);

    QHelpEngine* engine_ = nullptr;
    QString engineFile_;
    QPointer<QWidget> window_;
};

// The help viewer of the running program.
extern TStoHtmlHelpViewer* StoHtmlHelpViewer;
