// Reading an XML document into the platform's tree, against expat building
// the same tree from the same bytes (the least any reader built on it can
// do), for two documents: a project of about 10 MB as the application
// writes it (a saver with some 150,000 extra files, each a path element
// with an escaped name) and one text of about 50 MB (lines with references
// among them).
//
// Each iteration runs the reader and then the baseline, so that a machine
// busy with other work weighs on both alike; the line reports the best
// read ("read_ms"), the best baseline ("expat_ms") and their ratio
// ("x_expat", lower is better). "Document" rows read the file through
// CXmlDocument, against reading the file and the same expat tree.
//
// Three rows measure how the time grows with the input, each with four
// times the input against the input ("x_time_for_x4", near 4 when the time
// grows in proportion): an element of many attributes, documents of many
// path elements, and a text of many references that end nowhere.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/bench_support.h"
#include "builders/saver_data_list.h"
#include "foundation/path_name.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_writer.h"
#include "platform/xml_tree.h"

namespace {

// A tree as the platform's parser builds it, built by expat alone: elements
// with their attributes, and the text between markup as one node unless it
// is white space.
class ExpatTree {
 public:
  std::unique_ptr<plat::XmlTreeNode> Parse(std::string_view bytes) {
    auto document = std::make_unique<plat::XmlTreeNode>();
    stack_.assign(1, document.get());
    text_.clear();
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    const bool ok = XML_Parse(parser, bytes.data(), int(bytes.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok) document.reset();
    return document;
  }

 private:
  void Flush() {
    if (text_.find_first_not_of(" \t\n\r") != std::string::npos) {
      auto node = std::make_unique<plat::XmlTreeNode>();
      node->kind = plat::XmlNodeKind::kText;
      node->text = std::move(text_);
      stack_.back()->children.push_back(std::move(node));
    }
    text_.clear();
  }
  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<ExpatTree*>(data);
    self->Flush();
    auto node = std::make_unique<plat::XmlTreeNode>();
    node->kind = plat::XmlNodeKind::kElement;
    node->name = name;
    for (int i = 0; attributes[i]; i += 2) node->attributes.push_back({attributes[i], attributes[i + 1]});
    plat::XmlTreeNode* raw = node.get();
    self->stack_.back()->children.push_back(std::move(node));
    self->stack_.push_back(raw);
  }
  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto* self = static_cast<ExpatTree*>(data);
    self->Flush();
    self->stack_.pop_back();
  }
  static void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    static_cast<ExpatTree*>(data)->text_.append(text, size_t(length));
  }

  std::vector<plat::XmlTreeNode*> stack_;
  std::string text_;
};

struct Document {
  std::string path;
  std::string bytes;
};

// The project file of a saver with many extra files, as the application
// writes it (its writer, its declaration, its root element).
Document MakeProject() {
  Document made;
  const std::string folder = gbbench::MakeScratchFolder("xml-project");
  if (folder.empty()) return made;
  CSaverDataList list;
  list.SetName("Caf\x8E Aquarium");
  list.SetOutputFolder(CPathName((folder + "output/").c_str()));
  for (int i = 0; i < 150000; ++i)
    list.GetRootItem()->AddMoreFile(
        CPathName(("/Users/someone/Movies/Clips & Loops/caf\x8E " + std::to_string(i) + ".swf").c_str()));
  CXmlWriteOptions options;
  options.fullDeclaration = 1;
  CXmlWriter writer;
  made.path = folder + "Aquarium.gmx";
  if (!writer.Open(CPathName(made.path.c_str()), options, true)) return made;
  writer.WriteText("<glimmerbox version_major=\"2\" version_minor=\"6\">\n");
  list.WriteXml(writer);
  writer.WriteText("</glimmerbox>\n");
  if (!writer.Close()) return made;
  const std::vector<u8> bytes = gbbench::ReadFileBytes(made.path);
  made.bytes.assign(bytes.begin(), bytes.end());
  return made;
}

// One text of about 50 MB in lines, with references among them.
Document MakeText() {
  Document made;
  const std::string folder = gbbench::MakeScratchFolder("xml-text");
  if (folder.empty()) return made;
  made.bytes = "<?xml version=\"1.0\" ?>\n<text>";
  for (int i = 0; made.bytes.size() < (size_t(50) << 20); ++i)
    made.bytes += "Line " + std::to_string(i) +
                  ": the quick brown fox &amp; the caf&#x8e; &lt;lazy&gt; dog jump over one another.\n";
  made.bytes += "</text>\n";
  made.path = folder + "text.xml";
  if (!gbbench::WriteFileBytes(made.path, std::vector<u8>(made.bytes.begin(), made.bytes.end()))) made.path.clear();
  return made;
}

const Document& TheProject() {
  static const Document document = MakeProject();
  return document;
}

const Document& TheText() {
  static const Document document = MakeText();
  return document;
}

double Milliseconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The reader against the baseline, each the best of the iterations.
void Compare(benchmark::State& state, const Document& document, bool fromFile) {
  if (document.bytes.empty() || document.path.empty()) {
    state.SkipWithError("the document could not be made");
    return;
  }
  double bestRead = 0, bestExpat = 0;
  auto keep = [](double& best, double spent) {
    if (best == 0 || spent < best) best = spent;
  };
  for (auto _ : state) {
    // Each tree is let go after its time is taken.
    CXmlDocument read;
    std::unique_ptr<plat::XmlTreeNode> parsed;
    auto start = std::chrono::steady_clock::now();
    if (fromFile) {
      if (!read.Open(CPathName(document.path.c_str()))) {
        state.SkipWithError(("the reader refused the document: " + read.GetError()).c_str());
        return;
      }
    } else if (!(parsed = plat::ParseXmlTree(document.bytes))) {
      state.SkipWithError("the reader refused the document");
      return;
    }
    keep(bestRead, Milliseconds(start));
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    ExpatTree expat;
    std::unique_ptr<plat::XmlTreeNode> tree;
    if (fromFile) {
      const std::vector<u8> bytes = gbbench::ReadFileBytes(document.path);
      tree = expat.Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
      tree = expat.Parse(document.bytes);
    }
    if (!tree) {
      state.SkipWithError("expat refused the document");
      return;
    }
    keep(bestExpat, Milliseconds(start));
    state.ResumeTiming();
  }
  state.counters["document_MB"] = double(document.bytes.size()) / 1e6;
  state.counters["read_ms"] = bestRead;
  state.counters["expat_ms"] = bestExpat;
  state.counters["x_expat"] = bestExpat > 0 ? bestRead / bestExpat : 0;
}

void ProjectTree(benchmark::State& state) { Compare(state, TheProject(), false); }
void TextTree(benchmark::State& state) { Compare(state, TheText(), false); }
void ProjectDocument(benchmark::State& state) { Compare(state, TheProject(), true); }
void TextDocument(benchmark::State& state) { Compare(state, TheText(), true); }

// Four times the input against the input, each the best of the
// iterations, and their ratio ("x_time_for_x4": near 4 when the time grows
// in proportion, 16 when it grows with the square).
void Scaling(benchmark::State& state, const std::function<void()>& small, const std::function<void()>& large) {
  double bestSmall = 0, bestLarge = 0;
  auto keep = [](double& best, double spent) {
    if (best == 0 || spent < best) best = spent;
  };
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    small();
    keep(bestSmall, Milliseconds(start));
    start = std::chrono::steady_clock::now();
    large();
    keep(bestLarge, Milliseconds(start));
  }
  state.counters["small_ms"] = bestSmall;
  state.counters["large_ms"] = bestLarge;
  state.counters["x_time_for_x4"] = bestSmall > 0 ? bestLarge / bestSmall : 0;
}

// An element of 32,000 attributes and one of 128,000: each is checked for
// a name given twice.
void ManyAttributes(benchmark::State& state) {
  auto element = [](size_t count) {
    std::string text = "<r";
    for (size_t i = 0; i < count; ++i) text += " attribute" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text + "/>";
  };
  const std::string small = element(32000), large = element(size_t(4) * 32000);
  Scaling(
      state, [&] { benchmark::DoNotOptimize(plat::ParseXmlTree(small)); },
      [&] { benchmark::DoNotOptimize(plat::ParseXmlTree(large)); });
}

// Documents of 10,000 and 40,000 path elements with entities and
// references, read from their files.
void DocumentsOfPaths(benchmark::State& state) {
  auto document = [](size_t elements) {
    std::string text = "<?xml version=\"1.0\" ?>\n<!DOCTYPE r [<!ENTITY f \"caf&#233;\">]>\n<r>\n";
    for (size_t i = 0; i < elements; ++i)
      text += "<path src=\"/Users/someone/Movies/&f;/clip" + std::to_string(i) + "&#x8e;.swf\" n=\"" +
              std::to_string(i) + "\">text &amp; more</path>\n";
    return text + "</r>\n";
  };
  const std::string folder = gbbench::MakeScratchFolder("xml-paths");
  const std::string smallPath = folder + "small.xml", largePath = folder + "large.xml";
  const std::string small = document(10000), large = document(40000);
  if (folder.empty() || !gbbench::WriteFileBytes(smallPath, std::vector<u8>(small.begin(), small.end())) ||
      !gbbench::WriteFileBytes(largePath, std::vector<u8>(large.begin(), large.end()))) {
    state.SkipWithError("the documents could not be written");
    return;
  }
  Scaling(
      state, [&] { CXmlDocument read; benchmark::DoNotOptimize(read.Open(CPathName(smallPath.c_str()))); },
      [&] { CXmlDocument read; benchmark::DoNotOptimize(read.Open(CPathName(largePath.c_str()))); });
}

// Unescaping a text of many "&#x" that end nowhere, and four times that text.
void UnescapeManyReferences(benchmark::State& state) {
  std::string small;
  for (int i = 0; i < 80000; ++i) small += "&#x&#x41";
  const std::string large = small + small + small + small;
  Scaling(
      state, [&] { benchmark::DoNotOptimize(UnescapeXmlEntities(small)); },
      [&] { benchmark::DoNotOptimize(UnescapeXmlEntities(large)); });
}

}  // namespace

BENCHMARK(ManyAttributes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DocumentsOfPaths)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(UnescapeManyReferences)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ProjectTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TextTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ProjectDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TextDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The scratch folders go at exit.
BENCHMARK_MAIN();
