#pragma once

#include <QByteArray>
#include <QList>

class ControllerWatch;

// The Prometheus text exposition format (version 0.0.4) of every watched controller's state.
//
// Each sample carries controller="NAME" and the extra labels of its configuration section, then the
// metric's own labels. Values of a controller that is not up are left out (m852_up says why), so a
// graph never shows an old value as a current one; the counters are always there.
namespace MetricsText {

[[nodiscard]] QByteArray render(const QList<const ControllerWatch*>& controllers);

// A label value with \, " and newline escaped.
[[nodiscard]] QByteArray escapeLabelValue(const QString& value);

}  // namespace MetricsText
