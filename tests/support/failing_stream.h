// A stream that takes only so many bytes, then raises as a full disk would:
// for savers that write through a stream they are handed (an output
// factory), so that a test can fail the write at any byte.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/stream.h"

namespace cv7 {

class TFailingStream : public TStream {
 public:
  TFailingStream(std::unique_ptr<TStream> inner, std::int64_t budget) : inner_(std::move(inner)), budget_(budget) {}
  std::int64_t Read(void* b, std::int64_t n) override { return inner_->Read(b, n); }
  std::int64_t Write(const void* b, std::int64_t n) override {
    if (n > budget_) throw EWriteError("no space left");
    budget_ -= n;
    return inner_->Write(b, n);
  }
  std::int64_t Seek(std::int64_t o, SeekOrigin origin) override { return inner_->Seek(o, origin); }
  std::int64_t Size() override { return inner_->Size(); }
  void SetSize(std::int64_t n) override { inner_->SetSize(n); }

 private:
  std::unique_ptr<TStream> inner_;
  std::int64_t budget_;
};

}  // namespace cv7
