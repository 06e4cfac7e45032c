// PDF scripts opened in the real application under its own content security policy: the PDF
// reader's worker and WebAssembly from the app's assets, and a scanned page read by the text
// recogniser from /ocr/.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "e2e/app_under_xvfb.hpp"
#include "lib/base64.hpp"

namespace {

std::string read_bytes(const std::filesystem::path& p) {
  // Binary mode stops platforms that translate line endings from altering the PDF's bytes.
  std::ifstream in(p, std::ios::binary);
  // The iterator pair copies the stream to its end. A file that cannot be opened yields an empty
  // string rather than an error, so a wrong path only shows up later, in the page.
  return {std::istreambuf_iterator<char>(in), {}};
}

// Hands the file to the page's open-script picker as the writer's choice would, then reports the
// toast and the scene headings once the file is open, or the failure notice.
std::string open_script(const std::string& name, const std::string& bytes) {
  // Base64 lets arbitrary PDF bytes sit inside a JavaScript string literal, and atob with
  // charCodeAt turns them back into the same bytes. The name is pasted in unescaped, so it must
  // hold no quote, backslash or line break. The files go through a DataTransfer because a script
  // cannot construct the FileList that input.files takes. The headings already on the page are
  // joined before the change event, so that the later wait can tell the opened script from the one
  // it replaces. A "Could not open" alert comes back in the toast field with "FAILED " in front.
  return e2e::kPageUntil + R"JS((async () => {
    await until(() => document.querySelector('input[data-picker="open-script"]'));
    const bytes = Uint8Array.from(atob(")JS" +
         lib::base64_encode(bytes) + R"JS("), (c) => c.charCodeAt(0));
    const name = ")JS" + name + R"JS(";
    const input = document.querySelector('input[data-picker="open-script"]');
    const before = [...document.querySelectorAll('[data-type="scene_heading"]')].map((e) => e.textContent).join();
    const chosen = new DataTransfer();
    chosen.items.add(new File([bytes], name, { type: "application/pdf" }));
    input.files = chosen.files;
    const failure = (e) => console.log("PAGE ERROR " + (e.reason ?? e.message ?? e));
    addEventListener("error", failure);
    addEventListener("unhandledrejection", failure);
    input.dispatchEvent(new Event("change", { bubbles: true }));
    const toast = await until(() => {
      const t = document.querySelector(".toast-message")?.textContent ?? "";
      const alert = [...document.querySelectorAll('[role="alert"]')].map((a) => a.textContent).find((a) => a.startsWith("Could not open"));
      return t.startsWith("Opened") ? t : alert ? "FAILED " + alert : "";
    }, 120000);
    const list = () => [...document.querySelectorAll('[data-type="scene_heading"]')].map((e) => e.textContent);
    // The editor shows the opened script a moment after the toast.
    const headings = await until(() => (toast.startsWith("Opened") && list().join() !== before ? list() : null), 300000) ?? list();
    console.log("RESULT " + JSON.stringify({ toast, headings }));
  })();)JS";
}

// Gives a JSON null when no RESULT line arrives in time, so callers must assert is_object() before
// indexing. Otherwise the object holds the toast and headings, even when the page reported that
// opening failed.
nlohmann::json open_in_app(const std::string& name, const std::filesystem::path& file) {
  // Declared before the app so that it is destroyed after it; the folders outlive the application
  // using them.
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = open_script(name, read_bytes(file))});
  const auto result = app.wait_for_console("RESULT ", std::chrono::seconds(150));
  if (!result) return nullptr;
  auto value = nlohmann::json::parse(*result);
  // rfind with position 0 is a prefix test: "Opened low-tide.pdf" gives 0, while "FAILED Could not
  // open" gives npos. The failure is non-fatal, so the value still reaches the caller's own
  // checks.
  if (value["toast"].get<std::string>().rfind("Opened", 0) != 0) ADD_FAILURE() << app.transcript();
  return value;
}

const std::filesystem::path kData = std::filesystem::path(FRAMEWICK_SOURCE_DIR) / "testdata";

TEST(AppPdfImport, OpensATextPdf) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  const auto result = open_in_app("low-tide.pdf", kData / "low-tide.pdf");
  ASSERT_TRUE(result.is_object());
  EXPECT_EQ(result["toast"],
            "Opened low-tide.pdf (PDF, 2 scenes). Elements were read from the page layout, so give it a quick look. "
            "Undo puts back what you had.");
  // Compares the whole array, so an extra, missing or reordered heading fails too.
  EXPECT_EQ(result["headings"], nlohmann::json::array({"EXT. PIER - DAY", "INT. TICKET BOOTH - CONTINUOUS"}));
}

TEST(AppPdfImport, ReadsAScannedPageWithTheRecogniser) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  const auto result = open_in_app("low-tide-scanned.pdf", kData / "low-tide-scanned.pdf");
  ASSERT_TRUE(result.is_object());
  // Only the start of the toast is compared, up to the scene count; the wording after it is free
  // to differ.
  EXPECT_EQ(result["toast"].get<std::string>().rfind("Opened low-tide-scanned.pdf (PDF, 2 scenes).", 0), 0u) << result.dump();
  // Fatal on purpose: indexing a const JSON array past its end is undefined, so the size has to
  // hold before element 0 is read.
  ASSERT_EQ(result["headings"].size(), 2u) << result.dump();
  // The second heading is counted but its recognised text is not compared.
  EXPECT_EQ(result["headings"][0], "EXT. PIER - DAY");
}

// A large script file of another program is read in the import worker, which loads under the app's
// content security policy instead of falling back to a read on the page's thread.
TEST(AppPdfImport, ReadsALargeFileInTheImportWorker) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  // The Worker constructor is replaced before the change event, so workers created through
  // window.Worker from then on are recorded by name, along with those that fire an error.
  // Returning an object from a function called with new hands the caller that real worker. The
  // file is one RTF heading followed by 20,000,000 open braces.
  const std::string script = e2e::kPageUntil + R"JS((async () => {
    const input = await until(() => document.querySelector('input[data-picker="open-script"]'), 300000);
    const workers = [], failed = [];
    const PageWorker = window.Worker;
    window.Worker = function (url, options) {
      workers.push(options?.name ?? "");
      const worker = new PageWorker(url, options);
      worker.addEventListener("error", () => failed.push(options?.name ?? ""));
      return worker;
    };
    const chosen = new DataTransfer();
    chosen.items.add(new File(["{\\rtf1 INT. DOCK - NIGHT\\par ", "{".repeat(20000000)], "braces.rtf"));
    input.files = chosen.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
    const toast = await until(() => {
      const t = document.querySelector(".toast-message")?.textContent ?? "";
      const alert = [...document.querySelectorAll('[role="alert"]')].map((a) => a.textContent).find((a) => a.startsWith("Could not open"));
      return t.startsWith("Opened") ? t : alert ?? "";
    }, 120000);
    console.log("RESULT " + JSON.stringify({ toast, workers, failed }));
  })();)JS";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = script});
  const auto line = app.wait_for_console("RESULT ", std::chrono::seconds(150));
  ASSERT_TRUE(line) << app.transcript();
  const auto result = nlohmann::json::parse(*line);
  EXPECT_EQ(result["toast"].get<std::string>().rfind("Opened braces.rtf (RTF, 1 scene).", 0), 0u) << result.dump();
  const auto& workers = result["workers"];
  // The toast alone would not prove where the file was read, so a worker named "import" must have
  // been created.
  EXPECT_NE(std::find(workers.begin(), workers.end(), "import"), workers.end()) << result.dump();
  // A worker whose script is blocked from loading fires an error event, which would put its name
  // in this list.
  EXPECT_EQ(result["failed"], nlohmann::json::array()) << result.dump();
}

}  // namespace
