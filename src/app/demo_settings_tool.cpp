// quillory-demo-settings DATABASE: used by run.sh. When the user's settings
// name no database yet, stores DATABASE as the connection (no server, so the
// embedded engine opens it) with the alias "Demo"; otherwise leaves them alone.
#include "uSettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: quillory-demo-settings DATABASE\n";
        return 2;
    }
    SettingsStore store(SettingsStore::OpenMode::Create);
    if (!storeDemoDatabaseIfUnset(store, args[1]))
        return 0;
    QTextStream(stdout) << "Quillory will open the demo database " << args[1] << "\n";
    return 0;
}
