/*
 * Builds and runs the about dialog. The constructor lays out every label, link and the OK button
 * inside one framed panel. Each showing fills in the program version, the database version and the
 * translated texts. Clicks on the three link labels go through one static opener, which can be
 * replaced by a function of the caller's own; when it is empty, the desktop opens the address. The
 * database version is read only while the data module is connected, and a QuilloryError during
 * that read leaves its label empty.
 */
#include "uAbout.h"

#include "UVersionInfo.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uResources.h"
#include "udmData.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so the opener exists on first use whatever the order of static
// initialisation. It starts empty, which sends links to the desktop.
TAboutBox::UrlOpener& urlOpener() {
    static TAboutBox::UrlOpener opener;
    return opener;
}

// Selects the PROPERTY_VALUE of the SYSTEM_TABLE row named 'Version'; only the first column of the
// first row is shown.
const char* const databaseVersionSql = "SELECT\n"
                                       "PROPERTY_VALUE\n"
                                       "FROM\n"
                                       "SYSTEM_TABLE\n"
                                       "WHERE\n"
                                       "PROPERTY_NAME = 'Version'";

// Every link label gets the hand cursor. The text may be empty, as for the Firebird picture, which
// is set afterwards.
TLinkLabel* makeLink(QWidget* parent, const char* name, const QString& text) {
    auto* label = makeNamed<TLinkLabel>(name, text, parent);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// The database server's logo, drawn: a flame-coloured badge with its name.
QPixmap firebirdLogo() {
    // Filled transparent first, so the corners outside the rounded rectangle stay see-through. The
    // badge and its centred text share the same 120 by 36 area.
    QPixmap picture(120, 36);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xD9, 0x55, 0x1E));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, 120, 36), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 120, 36), Qt::AlignCenter, QStringLiteral("Firebird"));
    return picture;
}

} // namespace

// Only a left press emits clicked, on press rather than release. The base handler still runs, so
// the label's default handling is kept.
void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

const char* const TAboutBox::SiteAddress = "https://www.varnetic.com/";
const char* const TAboutBox::MailAddress = "office@varnetic.com";
const char* const TAboutBox::FirebirdAddress = "https://firebirdsql.org/";

// Storing an empty function brings back the desktop default, because open tests the function
// before calling it.
void TAboutBox::setUrlOpener(UrlOpener opener) {
    urlOpener() = std::move(opener);
}

void TAboutBox::open(const QUrl& url) {
    // The shell's answer does not matter: a link that cannot be opened does
    // nothing.
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

// The frameless hint removes the window system's title bar, and the Title strip inside the panel
// takes its place. Resources are set up first because the pixmaps below load from ":/".
TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    initQuilloryResources();
    setObjectName(QStringLiteral("AboutBox"));

    CaptionPanel = new QFrame(this);
    CaptionPanel->setObjectName(QStringLiteral("CaptionPanel"));
    CaptionPanel->setFrameShape(QFrame::Box);
    CaptionPanel->setAutoFillBackground(true);
    QPalette cream = CaptionPanel->palette();
    cream.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    cream.setColor(QPalette::WindowText, Qt::black);
    CaptionPanel->setPalette(cream);

    Title = makeNamed<QLabel>("Title", CaptionPanel);
    Title->setAutoFillBackground(true);
    QPalette strip = Title->palette();
    // The strip takes the dialog's active highlight colour, with white text, so it looks like a
    // title bar in the current style.
    strip.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::Highlight));
    strip.setColor(QPalette::WindowText, Qt::white);
    Title->setPalette(strip);
    QFont bold = Title->font();
    bold.setBold(true);
    Title->setFont(bold);
    Title->setContentsMargins(6, 3, 6, 3);

    Image2 = makeNamed<QLabel>("Image2", CaptionPanel);
    Image2->setPixmap(QPixmap(QStringLiteral(":/logo.png")));
    Image2->setAlignment(Qt::AlignCenter);
    ProgramIcon = makeNamed<QLabel>("ProgramIcon", CaptionPanel);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/quillory.png"))
                               .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Label1 = makeNamed<QLabel>("Label1", QStringLiteral("Doruvezu 2"), CaptionPanel);
    QFont large = Label1->font();
    large.setBold(true);
    large.setPointSize(large.pointSize() * 2);
    Label1->setFont(large);

    Version = makeNamed<QLabel>("Version", CaptionPanel);
    labelVersion = makeNamed<QLabel>("labelVersion", CaptionPanel);
    DBVersion = makeNamed<QLabel>("DBVersion", CaptionPanel);
    lbDatabaseVersion = makeNamed<QLabel>("lbDatabaseVersion", CaptionPanel);

    Label10 = makeNamed<QLabel>("Label10", QStringLiteral("Web:"), CaptionPanel);
    Label9 = makeLink(CaptionPanel, "Label9", QString::fromLatin1(SiteAddress));
    Label11 = makeNamed<QLabel>("Label11", QStringLiteral("E-Mail:"), CaptionPanel);
    Label12 = makeLink(CaptionPanel, "Label12", QString::fromLatin1(MailAddress));
    // The two text links are underlined and turned blue through their palettes, since a QLabel
    // draws plain text. The Firebird picture link keeps its look.
    for (QLabel* link : {static_cast<QLabel*>(Label9), static_cast<QLabel*>(Label12)}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        QPalette blue = link->palette();
        blue.setColor(QPalette::WindowText, Qt::blue);
        link->setPalette(blue);
    }
    // A link label with no text: clicking the drawn logo opens the Firebird address.
    Image1 = makeLink(CaptionPanel, "Image1", QString());
    Image1->setPixmap(firebirdLogo());
    Label6 =
        makeNamed<QLabel>("Label6", QStringLiteral("Powered by Firebird SQL Server"), CaptionPanel);
    Label3 = makeNamed<QLabel>(
        "Label3", QStringLiteral("Relational Database for the New Millenium..."), CaptionPanel);
    Copyright = makeNamed<QLabel>("Copyright", CaptionPanel);

    butOK = new QPushButton(CaptionPanel);
    butOK->setObjectName(QStringLiteral("butOK"));
    // As the default button, OK answers Enter; Escape rejects through QDialog, so both close the
    // box.
    butOK->setDefault(true);
    connect(butOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Label9, &TLinkLabel::clicked, this, &TAboutBox::OpenSite);
    connect(Label12, &TLinkLabel::clicked, this, &TAboutBox::OpenMail);
    connect(Image1, &TLinkLabel::clicked, this, &TAboutBox::OpenFirebird);

    auto* product = new QHBoxLayout;
    product->addWidget(ProgramIcon);
    product->addWidget(Label1, 1);

    auto* facts = new QGridLayout;
    facts->addWidget(Version, 0, 0);
    facts->addWidget(labelVersion, 0, 1);
    facts->addWidget(DBVersion, 1, 0);
    facts->addWidget(lbDatabaseVersion, 1, 1);
    facts->addWidget(Label10, 2, 0);
    facts->addWidget(Label9, 2, 1);
    facts->addWidget(Label11, 3, 0);
    facts->addWidget(Label12, 3, 1);
    facts->setColumnStretch(1, 1);

    auto* server = new QHBoxLayout;
    server->addWidget(Image1);
    auto* serverTexts = new QVBoxLayout;
    serverTexts->addWidget(Label6);
    serverTexts->addWidget(Label3);
    server->addLayout(serverTexts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Copyright, 1);
    buttons->addWidget(butOK);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 12);
    body->addWidget(Image2);
    body->addLayout(product);
    body->addLayout(facts);
    body->addLayout(server);
    body->addLayout(buttons);

    // The Title strip runs edge to edge inside the box frame: 1-pixel margins and no spacing. The
    // body below keeps its own 12/8/12/12 margins.
    auto* panelLayout = new QVBoxLayout(CaptionPanel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(Title);
    panelLayout->addLayout(body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CaptionPanel);
}

// The base handler runs first. After it, the data is filled in on every showing, so it follows the
// connection and language of that moment.
void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowAbouBox();
}

void TAboutBox::ShowAbouBox() {
    labelVersion->setText(TVersionInfo().FileVersion);

    // Cleared first, so a closed connection or an empty result leaves no value from an earlier
    // showing.
    lbDatabaseVersion->clear();
    if (dmData && dmData->dbServer.connected()) {
        TFbQuery query(&dmData->dbServer, &dmData->transDefault);
        try {
            query.setSQL(QString::fromLatin1(databaseVersionSql));
            TFbCursor cursor(query);
            // A result with no row leaves the label empty.
            if (cursor.next())
                lbDatabaseVersion->setText(query.asString(0));
        } catch (const QuilloryError& error) {
            // The version is a courtesy: a database without it (or without
            // the table) shows an empty label and no message.
            (void)error;
            lbDatabaseVersion->clear();
        }
    }
    LoadMessages();
}

void TAboutBox::LoadMessages() {
    const auto& texts = MessagesManager->AboutBox;
    Title->setText(texts.Caption);
    // The caption also becomes the window title: the frame shows none, but the taskbar and window
    // switcher still do.
    setWindowTitle(texts.Caption);
    butOK->setText(texts.OK);
    Version->setText(texts.Version);
    DBVersion->setText(texts.DBVersion);
    Copyright->setText(texts.Copyright);
}

void TAboutBox::OpenSite() {
    open(QUrl(QString::fromLatin1(SiteAddress)));
}

void TAboutBox::OpenMail() {
    // The "mailto:" scheme is added only here, because MailAddress holds the bare address that the
    // label shows.
    open(QUrl(QStringLiteral("mailto:") + QString::fromLatin1(MailAddress)));
}

void TAboutBox::OpenFirebird() {
    open(QUrl(QString::fromLatin1(FirebirdAddress)));
}

// A stack object. exec blocks until OK or Escape, then the destructor frees the dialog and its
// child widgets.
void ShowAboutBox(QWidget* parent) {
    TAboutBox box(parent);
    box.exec();
}
