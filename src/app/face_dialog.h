#pragma once
// The question a font collection raises: which of its faces to open.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QWidget;

// A modal dialog titled "Choose a Face" that lists `faces`, one row each,
// the first selected; the chosen row's index, or nothing when cancelled.
std::optional<std::uint32_t> choose_face(QWidget* parent, const QString& file_name,
                                         const QStringList& faces);
