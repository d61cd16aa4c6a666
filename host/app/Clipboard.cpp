// The clipboard front, the in-process store and the line-end normalisation.
#include "host/app/Clipboard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/app/ProcessClipboard.h"
#include "host/rtl/MemoryInfo.h"

// Passes clipboard text between callers and one replaceable backend. Every read goes through the
// backend's GetText and then NormalizeLineEnds, while writes reach SetText without conversion.
// TClipboard starts with an in-memory store, so it works before any backend is chosen. The read
// limit is process-wide state apart from the front, whose own methods do not consult it.
EClipboardError::~EClipboardError() = default;
TClipboardBackend::~TClipboardBackend() = default;

bool TMemoryClipboard::GetText(std::string& text) {
  // An empty string that was set still counts as text; only a store never written answers false.
  if (!FText) return false;
  text = *FText;
  return true;
}

std::string NormalizeLineEnds(std::string_view text) {
  // Counting first lets one reservation hold the result: "a\nb\r\n" has one lone LF, so 5 bytes
  // become 6.
  std::size_t lone = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++lone;
  std::string result;
  result.reserve(text.size() + lone);
  if (lone == 0) return result.assign(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test looks at the source, not the result, so a CR inserted here cannot affect a later
    // decision.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result.push_back('\r');
    result.push_back(text[i]);
  }
  return result;
}

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kGiB = std::size_t{1} << 30;

std::atomic<std::size_t> gClipboardLimit{0};  // 0: the default

}  // namespace

std::size_t GetClipboardLimit() noexcept {
  if (const std::size_t set = gClipboardLimit.load(std::memory_order_relaxed); set != 0) return set;
  const std::optional<TMemoryInfo> info = ReadMemoryInfo();
  const std::size_t available = info ? info->Room() : 0;
  // Unknown memory and a reported room of 0 are treated alike: both give 1 GiB.
  if (available == 0 || available >= kGiB) return kGiB;
  // Rounds down to whole MiB, so 700.5 MiB gives 700 and the message stays short; below 1 MiB the
  // division gives 0 and max lifts it to 1 MiB.
  return std::max(kMiB, available / kMiB * kMiB);
}

void SetClipboardLimit(std::size_t bytes) noexcept {
  gClipboardLimit.store(bytes, std::memory_order_relaxed);
}

std::string ShowByteCount(std::size_t bytes) {
  // A unit is used only when it divides exactly, so nothing is rounded: 1.5 MiB shows as "1536
  // KiB".
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

EClipboardError ClipboardTooLarge(std::string_view source) {
  return EClipboardError("the clipboard text exceeds " + ShowByteCount(GetClipboardLimit()) +
                         " (from " + std::string(source) + ")");
}

TClipboard::TClipboard() : FBackend(std::make_unique<TMemoryClipboard>()) {}
TClipboard::~TClipboard() = default;

std::string TClipboard::GetAsText() const {
  std::string_view firstLineEnd;
  return GetAsText(firstLineEnd);
}

std::string TClipboard::GetAsText(std::string_view& firstLineEnd) const {
  firstLineEnd = {};
  std::string text;
  if (!FBackend->GetText(text)) return {};
  // Must look before normalisation, which would turn a lone LF into CR LF. The views assigned
  // below refer to literals, so they outlive `text`.
  const std::size_t at = text.find_first_of("\r\n");
  if (at != std::string::npos)
    firstLineEnd = text[at] == '\n'                               ? "\n"
                   : at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n"
                                                                  : "\r";
  return NormalizeLineEnds(text);
}

void TClipboard::SetAsText(std::string text) {
  FBackend->SetText(text);
}

bool TClipboard::HasText() const {
  std::string text;
  // Fetches the whole text just to learn whether there is any, so it costs as much as a read.
  return FBackend->GetText(text);
}

int TClipboard::GetTextBuf(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const std::string text = GetAsText();
  // The check above keeps size - 1 from going negative. Inserted CRs count too: "a\nb" with size 4
  // yields "a\r\n".
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

void TClipboard::SetTextBuf(const char* buffer) {
  SetAsText(buffer != nullptr ? std::string(buffer) : std::string());
}

void TClipboard::SetBackend(std::unique_ptr<TClipboardBackend> backend) {
  // The assignment destroys the previous backend, so references from GetBackend must not be kept
  // across it.
  FBackend = backend ? std::move(backend) : std::make_unique<TMemoryClipboard>();
}

bool TClipboard::UseSystemClipboard() {
  std::unique_ptr<TProcessClipboard> system = TProcessClipboard::FindSystemClipboard();
  if (!system) return false;
  FBackend = std::move(system);
  return true;
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}
