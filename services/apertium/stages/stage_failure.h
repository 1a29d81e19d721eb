// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace apertium {

// A stage that could not be started or loaded, with why.
class StageFailure {
public:
    explicit StageFailure(QString description) : m_description(std::move(description)) {}
    const QString& description() const { return m_description; }

private:
    QString m_description;
};

}  // namespace apertium
