#pragma once

#include <QLatin1String>

#include <utility>

// Every control has an objectName, by which tests, the accessibility tree and
// the saved layouts find it. These give it one where the control is made, so
// that making, naming and keeping it fit in one statement:
//     editName = named(new QLineEdit(this), "editName");
//     auto* combo = makeNamed<QComboBox>("comboProjects", this);
// Header only; works for any QObject (widgets, actions, layouts).

// Sets object's objectName and returns object.
template <typename T> T* named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

// A new T made from args (its parent among them, or none when a layout takes
// it later), named.
template <typename T, typename... Args> T* makeNamed(const char* name, Args&&... args) {
    return named(new T(std::forward<Args>(args)...), name);
}
