#include "StoHtmlHelp.h"

#include "uDataFolder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpLink>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

TStoHtmlHelpViewer* StoHtmlHelpViewer = nullptr;

namespace {
// Web and mail addresses are the desktop's business; every other link of a
// page stays inside the help.
bool opensOnDesktop(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

// Pages come out of the help collection, not the file system.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), engine_(engine) {
        setObjectName(QStringLiteral("helpBrowser"));
        // Every link is followed here: the desktop knows nothing of the
        // collection's own addresses.
        setOpenLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            if (opensOnDesktop(url))
                QDesktopServices::openUrl(url);
            else if (url.scheme() == QLatin1String("qthelp"))
                setSource(url);
        });
    }
    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() == QLatin1String("qthelp"))
            return engine_->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine* engine_;
};

const char* const PageRoot = "qthelp://com.varnetic.quillory/doc/";
} // namespace

TStoHtmlHelpViewer::TStoHtmlHelpViewer(QObject* parent) : QObject(parent) {}

TStoHtmlHelpViewer::~TStoHtmlHelpViewer() {
    ShutDown();
}

QString TStoHtmlHelpViewer::ResolvedHelpFile() const {
    const QString file = HelpFile.isEmpty() ? QString::fromLatin1(DefaultHelpFile) : HelpFile;
    if (QFileInfo(file).isAbsolute())
        return QFileInfo::exists(file) ? file : QString();
    if (QFileInfo::exists(QDir::current().filePath(file)))
        return QDir::current().absoluteFilePath(file);
    const QString installed = DataFolder::find(file);
    return QFileInfo::exists(installed) ? installed : QString();
}

bool TStoHtmlHelpViewer::open() {
    const QString file = ResolvedHelpFile();
    if (file.isEmpty() ||
        QFileInfo(file).suffix().compare(QLatin1String("qhc"), Qt::CaseInsensitive))
        return false;
    if (engine_ && engineFile_ == file && window_)
        return true;
    ShutDown();
    engine_ = new QHelpEngine(file, this);
    engine_->setReadOnly(true);
    if (!engine_->setupData()) {
        delete engine_;
        engine_ = nullptr;
        return false;
    }
    engineFile_ = file;

    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The help lives as long as the program, not the other way round: it
    // neither keeps the program running once the main window has closed, nor
    // ends it when closed while the main window waits in the tray.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(QStringLiteral("Quillory"));
    window->resize(820, 560);
    auto* splitter = new QSplitter(window);
    QHelpContentWidget* contents = engine_->contentWidget();
    contents->setObjectName(QStringLiteral("helpContents"));
    splitter->addWidget(contents);
    splitter->addWidget(new HelpBrowser(engine_, splitter));
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    connect(contents, &QHelpContentWidget::linkActivated, this,
            [this](const QUrl& url) { showPage(url); });
    // A topic reached by a single click or the arrow keys is shown too, not
    // only one that is double-clicked or opened with Enter.
    connect(contents->selectionModel(), &QItemSelectionModel::currentChanged, contents,
            [this](const QModelIndex& current) {
                if (const QHelpContentItem* item = engine_->contentModel()->contentItemAt(current))
                    browser()->setSource(item->url());
            });
    // The engine keeps a plain pointer to its contents view, which the window
    // owns, and touches it when it has read the contents: a window closed
    // before then takes its engine with it.
    connect(window, &QObject::destroyed, this, [this] {
        delete engine_;
        engine_ = nullptr;
        engineFile_.clear();
    });
    window_ = window;
    return true;
}

QTextBrowser* TStoHtmlHelpViewer::browser() const {
    return window_ ? window_->findChild<QTextBrowser*>(QStringLiteral("helpBrowser")) : nullptr;
}

void TStoHtmlHelpViewer::showPage(const QUrl& url) {
    browser()->setSource(url);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool TStoHtmlHelpViewer::ShowTableOfContents() {
    if (!open())
        return false;
    // The contents are built in the background: open the top level once
    // they are there.
    QHelpContentWidget* contents = engine_->contentWidget();
    if (engine_->contentModel()->rowCount() > 0)
        contents->expandToDepth(0);
    else
        connect(
            engine_->contentModel(), &QHelpContentModel::contentsCreated, contents,
            [contents] { contents->expandToDepth(0); }, Qt::SingleShotConnection);
    showPage(QUrl(QString::fromLatin1(PageRoot) + QStringLiteral("index.html")));
    return true;
}

bool TStoHtmlHelpViewer::ShowKeyword(const QString& keyword) {
    // "StoHtmlHelp: keyword" strings carry the keyword after the first colon.
    const qsizetype colon = keyword.indexOf(QLatin1Char(':'));
    const QString word = (colon >= 0 ? keyword.mid(colon + 1) : keyword).trimmed();
    if (!open())
        return false;
    const QList<QHelpLink> links = engine_->documentsForKeyword(word);
    if (links.isEmpty())
        return false;
    showPage(links.first().url);
    return true;
}

bool TStoHtmlHelpViewer::ShowTopic(const QString& topic) {
    if (!open())
        return false;
    const QString suffix = QFileInfo(topic).suffix().toLower();
    const QString page = (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
                             ? topic
                             : topic + ".html";
    showPage(QUrl(QString::fromLatin1(PageRoot) + page));
    return true;
}

void TStoHtmlHelpViewer::ShutDown() {
    delete window_.data();
    delete engine_;
    engine_ = nullptr;
    engineFile_.clear();
}
