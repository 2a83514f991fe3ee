/*
 * Registers the resources on the first call only, through a function-local static's initializer.
 */
#include "uResources.h"

#include <QtGlobal>

void initQuilloryResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(quillory);
        return true;
    }();
    Q_UNUSED(done);
}
