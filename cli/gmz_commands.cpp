/*
 * Implements the gmz command-line tool. RunGmz parses the arguments and dispatches to listing,
 * extracting, packing, building from the manifest, linting, exporting backgrounds, or generating a
 * large test game. Packing converts each source file into one or more entries in parallel, keeps
 * them in source order, checks a script archive's _CONFIG entry, then builds the archive and
 * writes it atomically. PlanBuild turns the manifest into per-archive source lists, and BuildGame
 * packs them only when planning found no problems. Errors travel back as strings, which RunGmz
 * turns into exit status 1; usage mistakes give 2.
 */
#include "gmz_commands.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "app/form1.h"
#include "data/game_config.h"
#include "large_game.h"
#include "lint.h"
#include "parallel_jobs.h"
#include "platform/headless/headless_host.h"
#include "platform/regular_file.h"
#include "platform/text_encoding.h"

namespace glomix::gmz {
namespace fs = std::filesystem;
namespace {

// ASCII-only lower-casing, used for case-insensitive comparisons of extensions, archive names and
// output file names.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A FIFO or a device in a source folder is refused, never opened to wait for a writer.
bool ReadWholeFile(const fs::path& file, Bytes* bytes, std::string* error) {
  std::string text, why;
  if (!ReadRegularFile(file, &text, &why)) {
    *error = "cannot read " + why;
    return false;
  }
  bytes->assign(text.begin(), text.end());
  return true;
}

// Compares each character as unsigned, so escapes above 0x7F in `magic` match the raw entry bytes.
bool StartsWith(const Bytes& b, std::string_view magic) {
  return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin(),
                                                [](char m, uint8_t x) { return static_cast<uint8_t>(m) == x; });
}

// Opens an archive for list and extract; a damaged index is an error here, not an empty list.
bool OpenIndex(const fs::path& archive, ArchiveIndex* index, std::string* error) {
  // An empty FileName after reading is taken to mean the archive could not be opened.
  ReadArchiveIndexFile(archive, LayoutForArchive(archive), index);
  if (index->FileName.empty()) {
    *error = "cannot open " + archive.string();
    return false;
  }
  Bytes head;
  std::ifstream in(archive, std::ios::binary);
  uint8_t count[4] = {};
  in.read(reinterpret_cast<char*>(count), 4);
  // Rereads the raw count field. The parser reporting zero entries while the file's own count is
  // nonzero means the index was rejected, not that the archive is empty. A really empty archive
  // has all four bytes zero.
  const bool claimsEntries = in.gcount() == 4 && (count[0] | count[1] | count[2] | count[3]) != 0;
  if (index->Count == 0 && claimsEntries) {
    *error = archive.string() + ": the index is damaged (its count or name width does not fit the file)";
    return false;
  }
  return true;
}

}  // namespace

// Greedy matching with one backtrack point. A '*' first matches nothing, and on a later mismatch
// the last star takes one more name character and matching resumes after it. Example: "*.png"
// against "a.png": the star records n=0, '.' fails against 'a', it backtracks to n=1, then ".png"
// matches. Matching is case-sensitive.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// Accepts only a bare NAME.gmz (in any case) with no folder separator and no leading dot. ".gmz"
// alone fails the length test.
bool IsPlainArchiveName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name[0] != '.' &&
         Lower(name).size() > 4 && Lower(name).substr(name.size() - 4) == ".gmz";
}

// The "_config" entry of a script archive must read without guesses.
bool CheckConfigEntry(const std::vector<ArchiveEntry>& entries, std::string* error) {
  for (const ArchiveEntry& e : entries) {
    // Entry names are upper-cased file stems, so a source _config.S arrives here as _CONFIG.
    if (e.name != "_CONFIG") continue;
    Bytes text = e.data;
    // The copy goes through NegateBytes before parsing, matching the negation that
    // ScriptTextToEntry applied.
    NegateBytes(&text);
    GameConfig config;
    std::vector<std::string> problems;
    ParseConfigSection(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &config, &problems);
    // Any problem fails the pack, but only the first one is reported.
    if (!problems.empty()) {
      *error = "_config: " + SjisToUtf8(problems.front());
      return false;
    }
  }
  return true;
}

// Where UTF-8 `text` holds what Shift-JIS cannot: "LINE:COLUMN: what" for each character that has
// no Shift-JIS form and each byte that is not UTF-8 (columns count characters from 1).
std::vector<std::string> TextShiftJisCannotHold(std::string_view text) {
  std::vector<std::string> problems;
  int line = 1, column = 1;
  // `column` advances in the loop header once per character, not per byte. A newline sets it to 0,
  // so the next character is column 1.
  for (size_t at = 0; at < text.size(); ++column) {
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead == '\n') {
      ++line, column = 0, ++at;
      continue;
    }
    // Sequence length from the lead byte: 1 for ASCII, 2 for 110xxxxx, 3 for 1110xxxx, 4 for
    // 11110xxx, and 0 for a continuation byte or an invalid lead.
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence is whole only when it fits inside the text and every following byte is a 10xxxxxx
    // continuation.
    bool whole = length > 0 && at + length <= text.size();
    for (size_t i = 1; whole && i < length; ++i) whole = (static_cast<uint8_t>(text[at + i]) & 0xC0) == 0x80;
    std::string sjis;
    const std::string where = std::to_string(line) + ":" + std::to_string(column) + ": ";
    if (!whole || !Utf8ToSjisExact(text.substr(at, length), &sjis)) {
      char what[96];
      if (!whole) {
        std::snprintf(what, sizeof what, "byte 0x%02X is not UTF-8", lead);
      } else {
        // Rebuilds the code point for the message. The lead keeps its low bits, for example
        // 0x7F>>3 = 0x0F for a 3-byte lead, and each continuation adds 6 bits.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<uint8_t>(text[at + i]) & 0x3F);
        std::snprintf(what, sizeof what, "character \"%s\" (U+%04X) cannot be written in Shift-JIS",
                      std::string(text.substr(at, length)).c_str(), code);
      }
      problems.push_back(where + what);
    }
    // A broken byte is skipped alone, so scanning resumes at the next byte and each bad byte gets
    // its own report.
    at += whole ? length : 1;
  }
  return problems;
}

// A UTF-8 source converted whole, or refused with every place that would have become "?".
bool Utf8SourceToSjis(const fs::path& file, std::string_view utf8, std::string* sjis, std::string* error) {
  // The whole text converts in one call. Only when that fails is it scanned to list every
  // offending place, one line each, prefixed with the file path.
  if (Utf8ToSjisExact(utf8, sjis)) return true;
  error->clear();
  for (const std::string& problem : TextShiftJisCannotHold(utf8)) {
    *error += (error->empty() ? "" : "\n") + file.string() + ":" + problem;
  }
  return false;
}

}  // namespace

bool ScriptSourceToEntry(const PackSource& source, std::string_view bytes, Bytes* entry, std::string* error) {
  std::string_view text = bytes;
  // An editor's byte order mark is no part of a UTF-8 game's first line.
  if (source.options.keepUtf8Script && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string sjis;
  // Only a Shift-JIS game converts; PlanBuild clears utf8Script for a UTF-8 game. After conversion
  // `text` views `sjis`, which lives until the entry is built.
  if (source.options.utf8Script) {
    if (!Utf8SourceToSjis(source.file, text, &sjis, error)) return false;
    text = sjis;
  }
  *entry = ScriptTextToEntry(text);
  return true;
}

// Converts one source file, chosen by lower-cased extension, into entries appended to `entries`. A
// picture may add a mask entry; every other kind adds exactly one. Messages carry the file path.
bool ConvertSource(const fs::path& archive, const PackSource& source, std::vector<ArchiveEntry>* entries,
                   std::string* error) {
  const std::string extension = Lower(source.file.extension().string());
  std::string sjisStem;
  // The stem must convert exactly to become an entry name. The message keeps the first problem
  // without its "LINE:COLUMN:" prefix, since everything up to the first space is cut off.
  if (!Utf8ToSjisExact(source.file.stem().string(), &sjisStem)) {
    const std::vector<std::string> where = TextShiftJisCannotHold(source.file.stem().string());
    *error = source.file.string() + ": the file name cannot be an entry name: " +
             (where.empty() ? "" : where.front().substr(where.front().find(' ') + 1));
    return false;
  }
  const std::string name = EntryNameForFile(source.file);
  ArchiveEntry entry{name, {}};
  std::string why;
  if (extension == ".png" || extension == ".bmp") {
    PictureOptions options;
    options.maskForm = source.options.maskForm;
    Bytes mask;
    if (!EncodePictureFile(source.file, options, &entry.data, &mask, &why)) {
      *error = source.file.string() + ": " + why;
      return false;
    }
    entries->push_back(std::move(entry));
    // The mask entry follows its picture directly, under the name MaskEntryNameFor gives.
    if (!mask.empty()) entries->push_back({MaskEntryNameFor(name), std::move(mask)});
    return true;
  }
  if (extension == ".wav") {
    // The codec follows the target archive's name: gz_bgm* archives get the music codec, all
    // others the effect codec.
    const SoundCodec codec = IsMusicArchive(archive) ? SoundCodec::Music : SoundCodec::Effect;
    if (!EncodeWavFile(source.file, codec, source.options.loopFrame, &entry.data, &why)) {
      *error = source.file.string() + ": " + why;
      return false;
    }
    entries->push_back(std::move(entry));
    return true;
  }
  Bytes bytes;
  // Picture and sound encoders read their own files; scripts and stored-as-is files are read here.
  if (!ReadWholeFile(source.file, &bytes, error)) return false;
  if (extension == ".s") {
    if (!ScriptSourceToEntry(source, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             &entry.data, error))
      return false;
  } else {
    if ((extension == ".jpg" || extension == ".jpeg") && !CheckJpegFile(bytes, &why)) {
      *error = source.file.string() + ": entry " + name + ": " + why;
      return false;
    }
    entry.data = std::move(bytes);  // .jpg, .ogg and anything else: stored as it is
  }
  entries->push_back(std::move(entry));
  return true;
}

bool ListArchive(const fs::path& archive, std::string* listing, std::string* error) {
  ArchiveIndex index;
  if (!OpenIndex(archive, &index, error)) return false;
  std::ostringstream out;
  // One line per entry: the UTF-8 name, offset and size, separated by spaces.
  for (int i = 0; i < index.Count; ++i)
    out << SjisToUtf8(index.Names[i]) << ' ' << index.Offsets[i] << ' ' << index.Sizes[i] << '\n';
  *listing = out.str();
  return true;
}

bool ExtractArchive(const fs::path& archive, const fs::path& folder, bool raw, std::string* error) {
  ArchiveIndex index;
  if (!OpenIndex(archive, &index, error)) return false;
  std::error_code ec;
  // The error code is ignored and is_directory decides, so an already existing folder passes.
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder)) {
    *error = "cannot create " + folder.string();
    return false;
  }
  // Every entry of a layout A archive is extracted as a script. Other archives guess each entry's
  // kind from its content: WADY, then the Ogg and JPEG signatures, then picture entry, else .bin.
  const bool script = LayoutForArchive(archive) == ArchiveLayout::A;
  std::set<std::string> used;
  std::vector<std::string> failures;
  for (int i = 0; i < index.Count; ++i) {
    const std::string& name = index.Names[i];
    Bytes entry;
    // An unreadable entry is recorded and skipped, so the remaining entries are still extracted.
    if (!ReadEntry(index, i, &entry)) {
      failures.push_back(SjisToUtf8(name) + ": the entry lies outside the archive");
      continue;
    }
    std::string extension = ".bin";
    if (!raw) {
      if (script) extension = ".S";
      else if (IsWadyEntry(entry)) extension = ".wav";
      else if (StartsWith(entry, "OggS")) extension = ".ogg";
      else if (StartsWith(entry, "\xFF\xD8\xFF")) extension = ".jpg";
      else if (IsPictureEntry(entry)) extension = ".png";
    }
    // Two entries of one name (or names that sanitize or shorten alike) get numbered files; the
    // number goes after the safe, shortened name so that it is never cut off.
    const std::string base = FileNameForEntry(name, "");
    std::string fileName = base + extension;
    // `used` holds lower-cased names, so names differing only in case also get numbers. Two
    // entries named X give X.png and X~2.png.
    for (int n = 2; !used.insert(Lower(fileName)).second; ++n)
      fileName = base + "~" + std::to_string(n) + extension;
    const fs::path target = folder / fileName;

    std::string why;
    bool ok;
    // The writer follows the extension chosen above, so with --raw every entry goes through the
    // plain write as stored bytes.
    if (extension == ".S") {
      const std::string text = ScriptEntryToText(entry);
      ok = WriteFileAtomically(target, Bytes(text.begin(), text.end()), &why);
    } else if (extension == ".wav") {
      ok = WriteWadyEntryAsWav(entry, target, &why);
    } else if (extension == ".png") {
      ok = WritePictureEntryAsPng(entry, target, &why);
    } else {
      ok = WriteFileAtomically(target, entry, &why);
    }
    if (!ok) failures.push_back(SjisToUtf8(name) + ": " + why);
  }
  // Failures do not stop the loop; the error counts them and quotes the first.
  if (!failures.empty()) {
    *error = archive.string() + ": " + std::to_string(failures.size()) + " entries not extracted; first: " +
             failures.front();
    return false;
  }
  return true;
}

bool PackArchive(const fs::path& archive, const std::vector<PackSource>& sources, std::string* error) {
  // Pictures and sounds convert independently: one thread a core, entries kept in source order.
  std::vector<std::vector<ArchiveEntry>> converted(sources.size());
  // Each job writes only converted[i]. Flattening the slots afterwards restores source order
  // whatever order the jobs finish in.
  if (!RunJobs(int(sources.size()), CoreCount(), [&](int i, std::string* why) {
        return ConvertSource(archive, sources[i], &converted[i], why);
      }, error))
    return false;
  std::vector<ArchiveEntry> entries;
  for (std::vector<ArchiveEntry>& some : converted)
    for (ArchiveEntry& entry : some) entries.push_back(std::move(entry));
  const ArchiveLayout layout = LayoutForArchive(archive);
  // Only layout A archives get the _CONFIG check. It runs after conversion because the entry
  // exists only then.
  if (layout == ArchiveLayout::A && !CheckConfigEntry(entries, error)) return false;
  Bytes bytes;
  // The archive path is put in front of BuildArchiveBytes's message.
  if (!BuildArchiveBytes(layout, entries, &bytes, error)) {
    *error = archive.string() + ": " + *error;
    return false;
  }
  std::error_code ec;
  // A failure to create the folder shows up as the atomic write's error.
  if (archive.has_parent_path()) fs::create_directories(archive.parent_path(), ec);
  return WriteFileAtomically(archive, bytes, error);
}

bool ParseManifest(const std::string& text, std::vector<ManifestLine>* lines, std::string* error) {
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string archive;
    // Blank and comment-only lines are skipped but still counted, so line numbers match the file.
    if (!(words >> archive)) continue;
    auto fail = [&](const std::string& why) {
      *error = std::string(kManifestName) + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    if (archive.back() != ':') return fail("expected \"ARCHIVE: FILES [options]\"");
    archive.pop_back();
    if (!IsPlainArchiveName(archive)) return fail("\"" + archive + "\" is not an archive file name (NAME.gmz)");
    ManifestLine line;
    line.lineNumber = number;
    line.archive = archive;
    // Only one pattern per line; further words are parsed as options, so a second file name fails
    // as an unknown option.
    if (!(words >> line.pattern)) return fail("no files named for " + archive);
    for (std::string option; words >> option;) {
      if (option.rfind("mask=", 0) == 0) {
        line.options.maskForm = option.substr(5);
        if (line.options.maskForm != "separate" && line.options.maskForm != "side" &&
            line.options.maskForm != "stacked")
          return fail("mask form must be separate, side or stacked");
      } else if (option.rfind("loop=", 0) == 0) {
        try {
          size_t used = 0;
          // stoll must use every character after "loop=" and give a non-negative value. "loop=12x"
          // and "loop=-1" fail; an empty value throws and fails too.
          line.options.loopFrame = std::stoll(option.substr(5), &used);
          if (used != option.size() - 5 || line.options.loopFrame < 0) throw std::invalid_argument("loop");
        } catch (const std::exception&) {
          return fail("loop= needs a frame number");
        }
      } else if (option == "utf8") {
        line.options.utf8Script = true;
      } else {
        return fail("unknown option \"" + option + "\"");
      }
    }
    lines->push_back(std::move(line));
  }
  return true;
}

namespace {

// The encoding the game's "_config" script declares (its ENCODING line is plain ASCII in either
// encoding); Shift-JIS when there is none.
TextEncoding GameEncodingOfSources(const std::map<std::string, std::vector<PackSource>>& sources) {
  // The first _config.s found decides, in archive-key order and then source order. Its lines are
  // applied until ApplyConfigLine returns false. An unreadable file is passed over.
  for (const auto& [archive, list] : sources) {
    for (const PackSource& source : list) {
      if (Lower(source.file.filename().string()) != "_config.s") continue;
      Bytes bytes;
      std::string ignored;
      if (!ReadWholeFile(source.file, &bytes, &ignored)) continue;
      GameConfig config;
      std::istringstream lines(std::string(bytes.begin(), bytes.end()));
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!ApplyConfigLine(line, &config)) break;
      }
      return config.ENCODING;
    }
  }
  return TextEncoding::ShiftJis;
}

}  // namespace

bool PlanBuild(const fs::path& sourceFolder, BuildPlan* plan, std::string* error) {
  *plan = {};
  Bytes manifestBytes;
  if (!ReadWholeFile(sourceFolder / kManifestName, &manifestBytes, error)) return false;
  std::vector<ManifestLine> lines;
  if (!ParseManifest(std::string(manifestBytes.begin(), manifestBytes.end()), &lines, error)) return false;
  if (lines.empty()) {
    *error = std::string(kManifestName) + " names no archive";
    return false;
  }

  // Several lines may name one archive. Lines sharing a lower-cased key append to one source list,
  // while `archives` keeps the first spelling in manifest order.
  for (const ManifestLine& line : lines) {
    const std::string key = Lower(line.archive);
    if (!plan->sources.count(key)) plan->archives.push_back(line.archive);
    std::vector<PackSource>& list = plan->sources[key];
    const fs::path pattern(line.pattern);
    const std::string namePattern = pattern.filename().string();
    // The pattern's folder part is relative to sourceFolder, and only its file name may hold
    // wildcards.
    const fs::path folder = sourceFolder / pattern.parent_path();
    const std::string where = std::string(kManifestName) + ":" + std::to_string(line.lineNumber) + ": ";
    if (pattern.parent_path().string().find_first_of("*?") != std::string::npos) {
      // Problems are collected rather than returned, so every bad line is found; BuildGame refuses
      // to build while any remain.
      plan->problems.push_back(where + "wildcards only in the file name");
      continue;
    }
    std::vector<fs::path> matches;
    std::error_code ec;
    // An iteration error, including a missing folder, just ends the scan, which then reports that
    // nothing matches.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file() && WildcardMatch(namePattern, it->path().filename().string()))
        matches.push_back(it->path());
    }
    if (matches.empty()) {
      plan->problems.push_back(where + "nothing matches " + line.pattern);
      continue;
    }
    // Sorting makes entry order independent of directory order.
    std::sort(matches.begin(), matches.end());
    for (const fs::path& file : matches) list.push_back({file, line.options});
  }

  // A UTF-8 game's scripts are stored as they are written: no conversion to Shift-JIS.
  if (GameEncodingOfSources(plan->sources) == TextEncoding::Utf8) {
    for (auto& [archive, list] : plan->sources) {
      // keepUtf8Script makes ScriptSourceToEntry drop a byte order mark. Clearing utf8Script skips
      // conversion even where the manifest asked for utf8.
      for (PackSource& source : list) source.options.utf8Script = false, source.options.keepUtf8Script = true;
    }
  }
  return true;
}

bool BuildGame(const fs::path& sourceFolder, const fs::path& outFolder, std::string* error) {
  BuildPlan plan;
  if (!PlanBuild(sourceFolder, &plan, error)) return false;
  // Only the first planning problem is reported.
  if (!plan.problems.empty()) {
    *error = plan.problems.front();
    return false;
  }
  std::error_code ec;
  fs::create_directories(outFolder, ec);
  if (!fs::is_directory(outFolder)) {
    *error = "cannot create " + outFolder.string();
    return false;
  }
  // Archives are packed one after another in manifest order; the first failure stops the build,
  // and archives already written stay.
  for (const std::string& archive : plan.archives) {
    if (!PackArchive(outFolder / archive, plan.sources[Lower(archive)], error)) return false;
  }
  return true;
}

// Loads the game through its main form on a headless host, then writes the composite backgrounds.
// `count` is the number of exported backgrounds the stage lists.
bool ExportBackgroundSets(const fs::path& gameFolder, const fs::path& outFolder, size_t* count,
                          std::string* error) {
  std::error_code ec;
  // A symbolic link as the output folder is refused before any game data is loaded.
  if (fs::is_symlink(outFolder, ec)) {
    *error = outFolder.string() + " is a symbolic link; give a real folder";
    return false;
  }
  HeadlessHost host;
  host.SetEchoMessages(false);
  TForm1 form(host, gameFolder);
  host.Attach(&form);
  form.FormCreate();
  // FormCreate loads the game, so missing data can only be checked after it.
  if (form.GameDataMissing()) {
    *error = "no game data in " + gameFolder.string();
    return false;
  }
  *count = form.Stage.ExportedBackgrounds.size();
  if (!form.ExportCompositeBackgrounds(outFolder)) {
    *error = "cannot write the backgrounds into " + outFolder.string();
    return false;
  }
  return true;
}

namespace {

// Written to err for every usage mistake (exit 2), and ahead of the help text for --help.
const char kGmzUsage[] =
    "Usage: gmz list ARCHIVE\n"
    "  or:  gmz extract ARCHIVE DIR [--raw]\n"
    "  or:  gmz pack ARCHIVE [--mask separate|side|stacked] [--loop FRAMES] [--utf8] FILES...\n"
    "  or:  gmz build SRC_DIR OUT_DIR\n"
    "  or:  gmz lint GAME_DIR\n"
    "  or:  gmz export-bgset GAME_DIR OUT_DIR\n"
    "  or:  gmz make-large-game SRC_DIR [--scale PERCENT] [--seed N]\n"
    "  or:  gmz --help | --version\n";

// The manual page is made from this text (help2man): a usage, a paragraph, then lists under
// headings that end in a colon.
const char kGmzHelp[] =
    "\n"
    "Build every data file of a Glomix game from loose sources, look inside them, and check a\n"
    "game before it ships.\n"
    "\n"
    "Commands:\n"
    "  list ARCHIVE         list the entries of a .gmz archive: name, offset and size\n"
    "  extract ARCHIVE DIR  write every entry to DIR as a file of its kind (scripts, PNG,\n"
    "                       WAV, Ogg, JPEG); --raw: the stored bytes as they are\n"
    "  pack ARCHIVE FILES   pack FILES into ARCHIVE, converting pictures and sounds\n"
    "  build SRC_DIR OUT_DIR\n"
    "                       build every archive of the game described by SRC_DIR/game.manifest\n"
    "  lint GAME_DIR        check a built game: scripts, labels, calls, pictures, sounds and\n"
    "                       the configuration; exit status 1 when an error is found\n"
    "  export-bgset GAME_DIR OUT_DIR\n"
    "                       write the composite backgrounds listed in the game's \"_bgset\"\n"
    "  make-large-game SRC_DIR\n"
    "                       write the sources of a big generated game (300 scripts, 5000\n"
    "                       pictures, 2000 voices) for measuring; --scale PERCENT makes it\n"
    "                       smaller, --seed N another one\n"
    "\n"
    "Pack options:\n"
    "  --mask FORM          how a picture's transparency is stored: separate, side or stacked\n"
    "  --loop FRAMES        loop point of the sounds packed, in sample frames\n"
    "  --utf8               the scripts packed are written in UTF-8 (stored as Shift-JIS)\n"
    "\n"
    "Options:\n"
    "  -h, --help           print this help and leave\n"
    "  --version            print the version and leave\n";

}  // namespace

// Returns 0 on success, 1 when a command fails or lint finds an error, and 2 for a usage mistake.
// --help, -h and --version count only as the sole argument.
int RunGmz(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto usage = [&]() {
    err << kGmzUsage;
    return 2;
  };
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kGmzUsage << kGmzHelp;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "gmz (Glomix) " << GLOMIX_VERSION << '\n';
    return 0;
  }
  if (args.empty()) return usage();
  const std::string& command = args[0];
  std::string error;
  bool ok = false;
  if (command == "list" && args.size() == 2) {
    std::string listing;
    ok = ListArchive(args[1], &listing, &error);
    // The listing is printed even on failure, when it is still empty.
    out << listing;
  } else if (command == "extract" && (args.size() == 3 || (args.size() == 4 && args[3] == "--raw"))) {
    ok = ExtractArchive(args[1], args[2], args.size() == 4, &error);
  } else if (command == "pack" && args.size() >= 2) {
    PackOptions options;
    std::vector<PackSource> sources;
    // Options may come before, between or after the files. They are gathered first and copied to
    // every source at the end.
    for (size_t i = 2; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--mask" && i + 1 < args.size()) {
        options.maskForm = args[++i];
      } else if (a == "--loop" && i + 1 < args.size()) {
        try {
          options.loopFrame = std::stoll(args[++i]);
        } catch (const std::exception&) {
          return usage();
        }
      } else if (a == "--utf8") {
        options.utf8Script = true;
      } else if (a.rfind("--", 0) == 0) {
        return usage();
      } else {
        sources.push_back({a, {}});
      }
    }
    for (PackSource& s : sources) s.options = options;
    // With no files, the archive holds only a header with a zero count.
    ok = PackArchive(args[1], sources, &error);
  } else if (command == "build" && args.size() == 3) {
    ok = BuildGame(args[1], args[2], &error);
  } else if (command == "lint" && args.size() == 2) {
    std::vector<LintProblem> problems;
    ok = LintGame(args[1], &problems, &error);
    bool anyError = false;
    for (const LintProblem& problem : problems) {
      out << FormatLintProblem(problem) << '\n';
      anyError = anyError || problem.error;
    }
    // Problems are printed first. Exit 1 means lint ran and found an error, while a failure to
    // lint at all reports through error below.
    if (ok && anyError) return 1;
  } else if (command == "export-bgset" && args.size() == 3) {
    size_t count = 0;
    ok = ExportBackgroundSets(args[1], args[2], &count, &error);
    if (ok) out << count << " backgrounds written to " << args[2] << '\n';
  } else if (command == "make-large-game" && args.size() >= 2) {
    LargeGameOptions options;
    for (size_t i = 2; i < args.size(); ++i) {
      // Options come in pairs; a flag without a value or an unknown word is a usage mistake.
      if (i + 1 >= args.size() || (args[i] != "--scale" && args[i] != "--seed")) return usage();
      try {
        size_t used = 0;
        const std::string& value = args[++i];
        const long long number = std::stoll(value, &used);
        // The whole value must parse as a non-negative number; --scale further needs 1 to 100.
        // After ++i, args[i - 1] is the flag.
        if (used != value.size() || number < 0) return usage();
        if (args[i - 1] == "--scale") {
          if (number < 1 || number > 100) return usage();
          options.percent = int(number);
        } else {
          options.seed = uint64_t(number);
        }
      } catch (const std::exception&) {
        return usage();
      }
    }
    LargeGameSummary made;
    ok = MakeLargeGame(args[1], options, &made, &error);
    if (ok)
      out << made.scripts << " scripts (" << made.scriptLines << " story lines), " << made.pictures << " pictures, "
          << made.voices << " voices, " << made.effects << " effects, " << made.music << " pieces of music in "
          << args[1] << '\n';
  } else {
    return usage();
  }
  // Every failing command prints one "gmz: " line to err.
  if (!ok) err << "gmz: " << error << '\n';
  return ok ? 0 : 1;
}

}  // namespace glomix::gmz
