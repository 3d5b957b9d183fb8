#include "web_kit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "container.h"
#include "kit_documents.h"
#include "subset_font.h"

namespace glyphkiln {
namespace {

// A manifest lists a few thousand slices at most; anything much larger is
// not ours and is not read.
constexpr qint64 kMaxManifestSize = qint64{64} << 20;

// The preview's one name before manifests were named after their CSS.
const QString kLegacyPreviewName = QStringLiteral("preview.html");

struct LoadedFace {
  KitFont font;
  std::shared_ptr<const ByteBuffer> file;  // the source's bytes, which `source` views
  std::unique_ptr<subset::SourceFont> source;
  FontFaceDescriptors descriptors;
  SlicePlan plan;
};

// Each page's characters that the face lacks; white space and controls,
// which need no glyph, are passed over.
std::vector<PageLack> lacking_characters(const subset::SourceFont& source,
                                         const std::vector<std::pair<QString, std::u32string>>& pages) {
  std::vector<PageLack> lacks;
  if (pages.empty()) return lacks;
  hb_font_t* font = hb_font_create(source.face.get());
  for (const auto& [path, text] : pages) {
    std::set<char32_t> lacking;
    for (const char32_t c : text) {
      if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Format)
        continue;
      hb_codepoint_t glyph = 0;
      if (!hb_font_get_nominal_glyph(font, c, &glyph)) lacking.insert(c);
    }
    if (!lacking.empty()) lacks.push_back({path, std::u32string(lacking.begin(), lacking.end())});
  }
  hb_font_destroy(font);
  return lacks;
}

// "about.html: 3 characters the font lacks: ☃ ★ ✈", a line per page.
std::vector<std::string> lacking_lines(const std::vector<PageLack>& lacks) {
  std::vector<std::string> lines;
  for (const PageLack& lack : lacks) {
    QString shown;
    for (std::size_t k = 0; k < std::min<std::size_t>(lack.characters.size(), 20); ++k)
      shown += QStringLiteral(" ") + QString::fromUcs4(&lack.characters[k], 1);
    if (lack.characters.size() > 20) shown += QStringLiteral(" …");
    lines.push_back(QStringLiteral("%1: %2 characters the font lacks:%3")
                        .arg(QDir::toNativeSeparators(lack.page))
                        .arg(lack.characters.size())
                        .arg(shown)
                        .toStdString());
  }
  return lines;
}

QString font_label(const KitFont& font) {
  const QString name = QDir::toNativeSeparators(font.path);
  return font.face ? QStringLiteral("%1 (face %2)").arg(name).arg(*font.face) : name;
}

Failure failure_about(const KitFont& font, const std::string& reason) {
  return Failure{font_label(font).toStdString() + ": " + reason};
}

Result<LoadedFace> load_face(const KitFont& font, const SlicePlanOptions& plan_options,
                             const QString& family) {
  LoadedFace loaded;
  loaded.font = font;
  Result<ByteBuffer> file = read_file(font.path);
  if (!file) return failure_about(font, file.reason());
  loaded.file = std::make_shared<const ByteBuffer>(std::move(file).value());
  auto source = subset::open_source(*loaded.file, font.face);
  if (!source && font.face) {
    // One face index serves every collection of a kit; a single font
    // among them is simply itself.
    if (auto single = subset::open_source(*loaded.file, std::nullopt)) {
      source = std::move(single);
      loaded.font.face.reset();
    }
  }
  if (!source) return failure_about(font, source.reason());
  loaded.source = std::move(source).value();
  // Each slice is encoded here as WOFF2 (and WOFF), so the engine gives
  // plain fonts whatever the source's container.
  loaded.source->container = Container::Sfnt;
  auto descriptors =
      font_face_descriptors(loaded.source->sfnt, loaded.source->directory, false, family);
  if (!descriptors)
    return failure_about(loaded.font,
                         descriptors.reason() + "; name the kit's family with --family");
  loaded.descriptors = std::move(descriptors).value();
  auto plan = plan_slices(*loaded.source, plan_options);
  if (!plan) return failure_about(loaded.font, plan.reason());
  loaded.plan = std::move(plan).value();
  return loaded;
}

// One family name for every face: the one asked for, or the faces' own,
// which must then agree, or the CSS would split them into families.
Result<QString> family_of(const std::vector<LoadedFace>& faces, const QString& asked) {
  if (!asked.trimmed().isEmpty()) return asked.trimmed();
  const QString& family = faces.front().descriptors.family;
  for (const LoadedFace& face : faces) {
    if (face.descriptors.family != family)
      return Failure{QStringLiteral("the fonts are of different families (\"%1\" in %2, \"%3\" in %4); "
                                    "name the kit's family with --family to put them together")
                         .arg(family, font_label(faces.front().font), face.descriptors.family,
                              font_label(face.font))
                         .toStdString()};
  }
  return family;
}

// --- making the slices on all cores -------------------------------------------

struct SliceJob {
  std::size_t face = 0, slice = 0;
};

struct MadeSlice {
  SliceJob job;
  std::string failure;  // empty when the slice was made
  ByteBuffer woff2, woff;
  std::vector<std::string> warnings;
  bool default_instance = false;
};

// Brotli's quality 11 costs about three times the time of quality 10 for
// about 1% fewer bytes (a 1.26 MB slice of Noto Sans CJK SC: 6.0 s and
// 909,524 bytes at 11, 2.0 s and 919,804 bytes at 10). The large slices of
// a CJK kit hold its rarest characters, which few pages fetch, and most of
// its encoding time; the small, often fetched ones keep quality 11.
int woff2_quality(std::size_t sfnt_size) {
  constexpr std::size_t kLargeSlice = 256 * 1024;
  return sfnt_size > kLargeSlice ? 10 : kDefaultWoff2Quality;
}

MadeSlice make_slice(const LoadedFace& face, SliceJob job, bool woff) {
  MadeSlice made{job, {}, {}, {}, {}, false};
  const auto failed = [&made](const std::string& reason) {
    made.failure = reason;
    return std::move(made);
  };
  const PlannedSlice& planned = face.plan.slices[job.slice];
  std::u32string characters = planned.code_points + planned.hinting;
  std::sort(characters.begin(), characters.end());
  auto subset = subset::make_web_subset(*face.source, characters);
  if (!subset) return failed(subset.reason());
  if (Status checked = subset::verify_subset(*face.source, subset->file, characters); !checked)
    return failed(checked.reason());
  auto woff2 = encode_woff2(subset->file, woff2_quality(subset->file.size()));
  if (!woff2) return failed(woff2.reason());
  made.woff2 = std::move(woff2).value();
  if (woff) {
    auto woff1 = encode_woff(subset->file);
    if (!woff1) return failed(woff1.reason());
    made.woff = std::move(woff1).value();
  }
  made.warnings = std::move(subset->warnings);
  made.default_instance = subset->default_instance;
  return made;
}

// Workers take jobs in plan order and hand back what they made; the
// calling thread writes the files and reports progress, so the callback
// never runs on a worker.
class SliceWorkers {
 public:
  SliceWorkers(const std::vector<LoadedFace>& faces, std::deque<SliceJob> jobs, bool woff,
               int thread_count)
      : faces_(faces), jobs_(std::move(jobs)), woff_(woff) {
    for (int i = 0; i < thread_count; ++i) threads_.emplace_back([this] { work(); });
  }
  ~SliceWorkers() {
    stop();
    for (std::thread& thread : threads_) thread.join();
  }
  SliceWorkers(const SliceWorkers&) = delete;
  SliceWorkers& operator=(const SliceWorkers&) = delete;

  // No more jobs are started; those under way finish (the WOFF2 encoder
  // cannot be interrupted).
  void stop() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
  }
  MadeSlice next() {
    std::unique_lock lock(mutex_);
    done_changed_.wait(lock, [this] { return !done_.empty(); });
    MadeSlice made = std::move(done_.front());
    done_.pop_front();
    return made;
  }

 private:
  void work() {
    for (;;) {
      SliceJob job;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return;
        job = jobs_.front();
        jobs_.pop_front();
      }
      MadeSlice made = make_slice(faces_[job.face], job, woff_);
      std::lock_guard lock(mutex_);
      done_.push_back(std::move(made));
      done_changed_.notify_one();
    }
  }

  const std::vector<LoadedFace>& faces_;
  std::deque<SliceJob> jobs_;
  bool woff_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  std::deque<MadeSlice> done_;
  std::vector<std::thread> threads_;
};

// --- writing the kit ----------------------------------------------------------

QString content_hash(const ByteBuffer& bytes) {
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
      QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex().left(8));
}

bool holds(const QString& path, const ByteBuffer& bytes) {
  QFile file(path);
  if (file.size() != static_cast<qint64>(bytes.size()) || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray held = file.readAll();
  return std::equal(held.begin(), held.end(), bytes.begin(), bytes.end(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The kit's files in its folder. A kit owns what its manifest (named after
// its CSS) lists, and nothing else: kits of several families share a
// folder, and a user's own files in it are never replaced or removed.
class KitWriter {
 public:
  // With `preload`, the kit also writes its preload map.
  KitWriter(QString folder, QString css_name, bool preload)
      : folder_(std::move(folder)),
        css_name_(std::move(css_name)),
        manifest_name_(kit_manifest_name(css_name_)),
        preview_name_(kit_preview_name(css_name_)),
        preload_name_(kit_preload_name(css_name_)),
        preload_(preload) {}

  // Makes the fonts folder and reads what the earlier run of this CSS
  // owns. Gives the sentence of a refusal when a file the kit would write
  // is there but no manifest of ours lists it; empty when the way is clear.
  Result<std::string> prepare() {
    if (QFileInfo::exists(absolute(manifest_name_))) {
      const KitManifestClaims claims = read_claims(manifest_name_);
      if (!claims.ours || claims.css != css_name_) return in_the_way(manifest_name_);
      earlier_files_ = own_names(claims.files);
    } else if (QFileInfo::exists(absolute(kLegacyKitManifestName))) {
      // The folder's one manifest of before; it is this kit's only when it
      // was written with this CSS, and is otherwise another family's.
      const KitManifestClaims claims = read_claims(kLegacyKitManifestName);
      if (claims.ours && claims.css == css_name_) {
        earlier_files_ = own_names(claims.files);
        adopted_legacy_manifest_ = true;
      }
    }
    for (const QString& name : written_documents())
      if (QFileInfo::exists(absolute(name)) && !earlier_files_.contains(name)) return in_the_way(name);
    if (!QDir().mkpath(absolute(kKitFontFolder)))
      return Failure{"cannot create the folder " +
                     QDir::toNativeSeparators(absolute(kKitFontFolder)).toStdString()};
    return std::string();
  }

  // A font file under its content's name; a file of that name already holds
  // these bytes (an earlier run made the same slice) and is left as it is.
  Result<KitSliceFile> write_font(const QString& stem, std::size_t slice, int digits,
                                  const QString& format, const ByteBuffer& bytes) {
    const QString name = QStringLiteral("%1/%2-%3-%4.%5")
                             .arg(kKitFontFolder, stem)
                             .arg(slice, digits, 10, QLatin1Char('0'))
                             .arg(content_hash(bytes), format);
    if (!holds(absolute(name), bytes)) {
      // Only a file edited since, or one that merely took such a name, can
      // differ from the content its name hashes.
      if (QFileInfo::exists(absolute(name)) && !earlier_files_.contains(name)) {
        refusal_ = in_the_way(name).value();
        return Failure{refusal_};
      }
      if (Status written = write(name, bytes); !written) return Failure{written.reason()};
    }
    files_.append(name);
    return KitSliceFile{name, format, bytes.size()};
  }

  Status write_preview(const QString& html) { return write_text(preview_name_, html.toUtf8()); }
  Status write_css(const QString& css) { return write_text(css_name_, css.toUtf8()); }
  Status write_preload(const QByteArray& map) { return write_text(preload_name_, map); }
  const QString& preload_name() const { return preload_name_; }
  const QString& folder() const { return folder_; }

  // The manifest lists every file the kit owns: this run's fonts, its CSS
  // and preview (written after it, so a run stopped in between still owns
  // them), and, until the cleanup has run, the earlier run's files, so that
  // the folder never holds a document of ours that no manifest lists.
  Status write_manifest(const KitContents& kit) {
    QStringList listed = files_ + earlier_files_ + written_documents();
    listed.removeDuplicates();
    // Slices finish in any order; the manifest lists them the same way each run.
    listed.sort();
    return write(manifest_name_, kit_manifest(kit, listed));
  }

  // The earlier run's files that this one does not name; what cannot be
  // removed stays listed, so a later run tries again.
  void remove_earlier_files() {
    QStringList kept;
    for (const QString& name : std::as_const(earlier_files_)) {
      if (files_.contains(name) || name == manifest_name_) continue;
      const QString path = absolute(name);
      if (QFileInfo::exists(path) && !QFile::remove(path)) kept.append(name);
    }
    earlier_files_ = kept;
  }

  // The folder's manifest of before, once this kit's own lists its files.
  void retire_legacy_manifest() {
    if (adopted_legacy_manifest_) QFile::remove(absolute(kLegacyKitManifestName));
  }

  // After a failure or a cancel: the files this run created go again, since
  // no CSS names them; what was there before (the earlier run's fonts,
  // which its CSS still names) stays.
  void remove_created_files() {
    for (const QString& name : std::as_const(created_files_)) QFile::remove(absolute(name));
  }

  const std::string& refusal() const { return refusal_; }

 private:
  QString absolute(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

  // The documents this run writes beside its fonts.
  QStringList written_documents() const {
    QStringList names{css_name_, preview_name_};
    if (preload_) names.append(preload_name_);
    return names;
  }

  Result<std::string> in_the_way(const QString& name) const {
    return QStringLiteral("%1 is not a file of this kit (no manifest of glyphkiln-kit lists it), so "
                          "the kit will not replace it: move it away or choose another folder")
        .arg(QDir::toNativeSeparators(absolute(name)))
        .toStdString();
  }

  // Of a manifest's files, those this kit can have written: its fonts, its
  // CSS and its preview (under the one name of before, too). A manifest
  // edited to list another kit's CSS does not make it ours.
  QStringList own_names(const QStringList& listed) const {
    QStringList own;
    for (const QString& name : listed)
      if (name.startsWith(kKitFontFolder + QLatin1Char('/')) || name == css_name_ ||
          name == preview_name_ || name == preload_name_ || name == kLegacyPreviewName)
        own.append(name);
    return own;
  }

  KitManifestClaims read_claims(const QString& name) const {
    QFile manifest(absolute(name));
    if (manifest.size() > kMaxManifestSize || !manifest.open(QIODevice::ReadOnly)) return {};
    return read_kit_manifest(manifest.readAll());
  }

  Status write_text(const QString& name, const QByteArray& text) {
    if (Status written = write(name, text); !written) return written;
    if (!files_.contains(name)) files_.append(name);
    return Done{};
  }

  Status write(const QString& name, const QByteArray& text) {
    return write(name, Bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                             static_cast<std::size_t>(text.size())));
  }

  Status write(const QString& name, Bytes bytes) {
    const bool existed = QFileInfo::exists(absolute(name));
    if (Status written = write_file(absolute(name), bytes); !written)
      return Failure{"cannot write " + QDir::toNativeSeparators(absolute(name)).toStdString() +
                     ": " + written.reason()};
    if (!existed) created_files_.append(name);
    return Done{};
  }

  QString folder_, css_name_, manifest_name_, preview_name_, preload_name_;
  bool preload_ = false;
  QStringList earlier_files_, files_, created_files_;
  bool adopted_legacy_manifest_ = false;
  std::string refusal_;
};

// Adds each of `lines` about `font` as "<font>: <line>", once.
void add_about(std::vector<std::string>& all, const KitFont& font, const std::vector<std::string>& lines) {
  for (const std::string& said : lines) {
    std::string line = font_label(font).toStdString() + ": " + said;
    if (std::find(all.begin(), all.end(), line) == all.end()) all.push_back(std::move(line));
  }
}

Result<KitContents> contents_of(const std::vector<LoadedFace>& faces, const QString& family,
                                const KitOptions& options) {
  KitContents kit;
  kit.family = family;
  kit.css_name = css_file_name(family);
  kit.display = options.display;
  for (const LoadedFace& face : faces) {
    KitFace kit_face;
    kit_face.source_name = QFileInfo(face.font.path).fileName();
    kit_face.face_index = face.font.face;
    kit_face.descriptors = face.descriptors;
    kit_face.descriptors.family = family;
    auto fallback = fallback_face(face.source->face.get(), kit_face.descriptors, options.fallback,
                                  options.fallback_text);
    if (!fallback) return Failure{fallback.reason()};
    kit_face.fallback = std::move(fallback).value();
    if (!kit_face.fallback.note.empty() && options.fallback.mode != FallbackChoice::Mode::None)
      kit_face.notes.push_back(kit_face.fallback.note);
    // Windows would lay the web font out by other heights than the
    // fallback rules reproduce; the kit's own rules then say which.
    kit_face.descriptors.overrides = web_font_line_overrides(line_metrics(face.source->face.get()));
    kit_face.slicing = face.plan.slicing;
    kit_face.notes.insert(kit_face.notes.end(), face.plan.notes.begin(), face.plan.notes.end());
    kit_face.warnings = face.plan.warnings;
    kit_face.given_up = face.plan.given_up;
    kit_face.languages = face.plan.languages;
    kit_face.lacking = lacking_characters(*face.source, options.text_sources);
    for (const PlannedSlice& planned : face.plan.slices)
      kit_face.slices.push_back(
          {planned.label, declared_code_points(planned.code_points, face.descriptors.symbol), planned.hinting,
           {}, planned.shared});
    kit.faces.push_back(std::move(kit_face));
  }
  return kit;
}

// A variable face whose subsets had to be pinned to the default instance
// is described as that instance, or a browser would ask it for weights and
// slants it no longer has.
void describe_default_instance(const LoadedFace& face, KitFace& kit_face) {
  auto pinned = font_face_descriptors(face.source->sfnt, face.source->directory, true,
                                      kit_face.descriptors.family);
  if (!pinned) return;
  const std::optional<MetricOverrides> overrides = kit_face.descriptors.overrides;
  kit_face.descriptors = std::move(pinned).value();
  kit_face.descriptors.overrides = overrides;
}

int thread_count(int asked, std::size_t jobs) {
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const int wanted = asked > 0 ? asked : cores;
  return std::max(1, std::min(wanted, static_cast<int>(std::min<std::size_t>(jobs, 1024))));
}

int index_digits(std::size_t count) { return count > 100 ? (count > 1000 ? 4 : 3) : 2; }

struct Making {
  KitContents& kit;
  KitWriter& writer;
  KitResult& result;
};

// Makes every slice on the workers and writes each as it comes; false
// when the user cancelled.
Result<bool> make_slices(const std::vector<LoadedFace>& faces, const KitOptions& options,
                         Making making, const KitProgressFn& progress) {
  std::deque<SliceJob> jobs;
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (std::size_t s = 0; s < faces[f].plan.slices.size(); ++s) jobs.push_back({f, s});
  const int total = static_cast<int>(jobs.size());
  SliceWorkers workers(faces, jobs, options.woff, thread_count(options.jobs, jobs.size()));
  for (int done = 0; done < total;) {
    MadeSlice made = workers.next();
    ++done;
    const LoadedFace& face = faces[made.job.face];
    KitFace& kit_face = making.kit.faces[made.job.face];
    KitSlice& slice = kit_face.slices[made.job.slice];
    if (!made.failure.empty())
      return failure_about(face.font, "the slice " + std::to_string(made.job.slice) + " (" +
                                          slice.label + ") could not be made: " + made.failure);
    add_about(making.result.warnings, face.font, made.warnings);
    if (made.default_instance) describe_default_instance(face, kit_face);
    const QString stem = file_name_stem(kit_face.descriptors);
    const int digits = index_digits(kit_face.slices.size());
    auto woff2 = making.writer.write_font(stem, made.job.slice, digits, QStringLiteral("woff2"), made.woff2);
    if (!woff2) return Failure{woff2.reason()};
    slice.files.push_back(*woff2);
    if (options.woff) {
      auto woff = making.writer.write_font(stem, made.job.slice, digits, QStringLiteral("woff"), made.woff);
      if (!woff) return Failure{woff.reason()};
      slice.files.push_back(*woff);
    }
    if (progress && !progress({done, total, kit_face.descriptors.postscript_name})) {
      workers.stop();
      return false;
    }
  }
  return true;
}

// The order keeps every page whole and every file owned: the fonts, then
// the manifest (listing the earlier run's files too), the preview, the
// preload map, and the CSS after every font they name; only then are the
// earlier run's unnamed files removed and the manifest made exact.
Status write_documents(const KitContents& kit, const KitOptions& options, KitWriter& writer,
                       KitResult& result) {
  if (Status manifest = writer.write_manifest(kit); !manifest) return manifest;
  if (Status preview = writer.write_preview(kit_preview(kit)); !preview) return preview;
  if (!options.preload_pages.empty()) {
    const std::optional<std::size_t> regular = regular_face(kit);
    if (!regular) return Failure{"the kit has no face to preload"};
    auto preloads = page_preloads(kit.faces[*regular], options.preload_pages,
                                  {options.base_url, QFileInfo(writer.folder()).absoluteFilePath()});
    if (!preloads) return Failure{"preload lines: " + preloads.reason()};
    if (Status map = writer.write_preload(preload_map(options.base_url, kit.faces[*regular], *preloads)); !map)
      return map;
    result.preload_path = writer.preload_name();
    result.preloads = std::move(preloads).value();
  }
  return writer.write_css(kit_css(kit));
}

}  // namespace

Result<KitResult> make_web_kit(const std::vector<KitFont>& fonts, const KitOptions& options,
                               const QString& output_dir, const KitProgressFn& progress) {
  if (fonts.empty()) return Failure{"no font was given"};
  std::vector<LoadedFace> faces;
  for (const KitFont& font : fonts) {
    auto loaded = load_face(font, options.plan, options.family.trimmed());
    if (!loaded) return Failure{loaded.reason()};
    faces.push_back(std::move(loaded).value());
  }
  auto family = family_of(faces, options.family);
  if (!family) return Failure{family.reason()};
  auto contents = contents_of(faces, *family, options);
  if (!contents) return Failure{contents.reason()};
  KitContents kit = std::move(contents).value();

  KitResult result;
  KitWriter writer(output_dir, kit.css_name, !options.preload_pages.empty());
  auto prepared = writer.prepare();
  if (!prepared) return Failure{prepared.reason()};
  if (!prepared->empty()) {
    result.refusal = *prepared;
    return result;
  }
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const LoadedFace& face = faces[f];
    add_about(result.warnings, face.font, face.descriptors.warnings);
    add_about(result.warnings, face.font, lacking_lines(kit.faces[f].lacking));
    add_about(result.warnings, face.font, face.plan.warnings);
    std::vector<std::string> given_up;
    for (const GivenUpPairs& pairs : face.plan.given_up) given_up.push_back(given_up_text(pairs));
    add_about(result.given_up, face.font, given_up);
  }
  auto made = make_slices(faces, options, {kit, writer, result}, progress);
  if (made && *made) {
    if (Status written = write_documents(kit, options, writer, result); !written)
      made = Failure{written.reason()};
  }
  if (!made || !*made) {
    writer.remove_created_files();
    if (!writer.refusal().empty()) {
      result.refusal = writer.refusal();
      return result;
    }
    if (!made) return Failure{made.reason()};
    result.cancelled = true;
    return result;
  }
  writer.remove_earlier_files();
  // The manifest written before the CSS already lists every file of the
  // kit, so a failure here orphans nothing: it only keeps names of files
  // that are gone, which the next run passes over.
  if (Status manifest = writer.write_manifest(kit); !manifest)
    result.warnings.push_back(manifest.reason() + "; it still lists the earlier run's files");
  else
    writer.retire_legacy_manifest();
  result.css_path = kit.css_name;
  result.font_family = kit_font_family(kit);
  for (const KitFace& face : kit.faces)
    for (const KitSlice& slice : face.slices)
      for (const KitSliceFile& file : slice.files) result.files.push_back({file.path, file.bytes});
  return result;
}

}  // namespace glyphkiln
