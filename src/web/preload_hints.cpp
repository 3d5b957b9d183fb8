/*
 * Chooses a kit's body-text face and writes preload links for the slices of a face that each page
 * loads. page_preloads asks page_slices which slices a page loads and serving_slice which one
 * draws each cluster, then keeps the most used and links each at the address from address_of.
 * preload_map turns the result into JSON, one entry per page in the order given.
 */
#include "preload_hints.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

#include "page_slices.h"
#include "web_fonts.h"

namespace glyphkiln {
namespace {

// How far a face's weight descriptor ("400", "100 900") is from 400.
double distance_from_regular(const QString& weight) {
  // Two numbers are a range: "100 900" holds 400 and gives 0, "500 900" gives 100 from its nearer
  // end, and a single "700" gives 300. A weight whose first part is no number counts as farthest.
  const QStringList parts = weight.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  bool ok_low = false, ok_high = false;
  const double low = parts.value(0).toDouble(&ok_low);
  const double high = parts.size() > 1 ? parts[1].toDouble(&ok_high) : low;
  if (!ok_low) return std::numeric_limits<double>::max();
  if (low <= 400 && 400 <= high) return 0;
  return std::min(std::abs(low - 400), std::abs(high - 400));
}

// The address of `file` for a page at `page`.
Result<QString> address_of(const QString& file, const QString& page, const PreloadAddress& address) {
  if (!address.base.trimmed().isEmpty()) return kit_url(address.base, file);
  const QString from = QFileInfo(page).absoluteDir().absolutePath();
  // For a page at /site/docs/a.html and a kit in /site/fonts this gives ../fonts/ and the file
  // name. The encoding below spares the slash, which must go on separating folders.
  const QString relative = QDir(from).relativeFilePath(address.kit_folder + QLatin1Char('/') + file);
  return QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));
}

}  // namespace

std::optional<std::size_t> regular_face(const KitContents& kit) {
  std::optional<std::size_t> best;
  double best_distance = 0;
  for (std::size_t f = 0; f < kit.faces.size(); ++f) {
    const FontFaceDescriptors& face = kit.faces[f].descriptors;
    // An upright face first: a slanted one counts a thousand weights off.
    const bool upright = face.style == QLatin1String("normal") || face.style.startsWith(QLatin1String("oblique 0deg"));
    // An upright 900 scores 500 and beats an italic 400 at 1000. On a tie the earlier face stays,
    // as the comparison below is strict.
    const double distance = distance_from_regular(face.weight) + (upright ? 0 : 1000);
    if (!best || distance < best_distance) {
      best = f;
      best_distance = distance;
    }
  }
  return best;
}

Result<std::vector<PagePreload>> page_preloads(const KitFace& face,
                                               const std::vector<std::pair<QString, std::u32string>>& pages,
                                               const PreloadAddress& address, std::size_t most) {
  std::vector<std::u32string_view> declared;
  // Views into `face`, in slice order, so an index from page_slices or serving_slice is also an
  // index into face.slices.
  for (const KitSlice& slice : face.slices) declared.push_back(slice.code_points);
  std::vector<PagePreload> preloads;
  for (const auto& [page, text] : pages) {
    const PageSlices loaded = page_slices(declared, text);
    // What each slice draws of the page, repeats counted.
    std::vector<std::size_t> drawn(declared.size(), 0);
    for (const std::u32string& cluster : text_clusters(text))
      if (const auto slice = serving_slice(declared, cluster)) ++drawn[*slice];
    std::vector<std::size_t> order;
    // Slices without files drop out here, because files.front() below needs an element.
    for (std::size_t s = 0; s < declared.size(); ++s)
      if (loaded.loaded[s] && !face.slices[s].files.empty()) order.push_back(s);
    // A slice that was tried but draws nothing has 0 and goes last; equal counts keep slice order.
    // With counts 40, 0 and 7 and `most` at 2, the first and third remain.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return drawn[a] > drawn[b]; });
    if (order.size() > most) order.resize(most);
    PagePreload preload;
    preload.page = QDir::fromNativeSeparators(page);
    for (std::size_t s : order) {
      auto href = address_of(face.slices[s].files.front().path, page, address);
      if (!href) return Failure{href.reason()};
      preload.slices.push_back(face.slices[s].label);
      preload.links << QStringLiteral("<link rel=\"preload\" as=\"font\" type=\"font/woff2\" crossorigin href=\"%1\">")
                           .arg(*href);
    }
    preloads.push_back(std::move(preload));
  }
  return preloads;
}

QString kit_preload_name(const QString& css_name) {
  QString stem = css_name;
  if (stem.endsWith(QLatin1String(".css"))) stem.chop(4);
  return stem + QStringLiteral(".preload.json");
}

QByteArray preload_map(const QString& base, const KitFace& face, const std::vector<PagePreload>& pages) {
  QJsonArray list;
  for (const PagePreload& page : pages) {
    QJsonArray slices, links;
    for (const std::string& label : page.slices) slices.append(QString::fromStdString(label));
    for (const QString& link : page.links) links.append(link);
    list.append(QJsonObject{{QStringLiteral("page"), page.page},
                            {QStringLiteral("slices"), slices},
                            {QStringLiteral("links"), links}});
  }
  // QJsonObject orders its members by key, so "base_url" comes first in the output whatever the
  // order here.
  const QJsonObject map{{QStringLiteral("generator"), QStringLiteral("glyphkiln-kit")},
                        {QStringLiteral("base_url"), base.trimmed()},
                        {QStringLiteral("face"), face.descriptors.postscript_name},
                        {QStringLiteral("pages"), list}};
  return QJsonDocument(map).toJson(QJsonDocument::Indented);
}

}  // namespace glyphkiln
