/*
 * Checks how posted and sent messages travel to the one current receiver, and which window handles
 * count as live. A recorder is the receiver while it lives and then gives the place back to the
 * one before, so scopes decide who hears a message. Receiver and window registry outlive a single
 * test, so each test must leave both as it found them.
 */
#include "platform/message_bus.h"

#include <gtest/gtest.h>

namespace cv7 {
namespace {

constexpr std::uint32_t kProgress = WM_USER + 7;

class MessageBus : public ::testing::Test {
 protected:
  void TearDown() override { ClearWindowRegistry(); }
};

TEST_F(MessageBus, RecorderKeepsPostedAndSentMessagesInOrder) {
  TMessageRecorder recorder;
  recorder.SetSendResult(99);
  EXPECT_TRUE(PostMessage(5, kProgress, 1, -2));
  EXPECT_EQ(SendMessage(6, WM_USER, 3, 4), 99);
  EXPECT_TRUE(PostMessage(5, kProgress, 2, 0));
  const std::vector<PostedMessage> expected = {
      {5, kProgress, 1, -2}, {6, WM_USER, 3, 4}, {5, kProgress, 2, 0}};
  EXPECT_EQ(recorder.Messages(), expected);
  EXPECT_EQ(recorder.SentFlags(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(recorder.CountOf(kProgress), 2u);
  recorder.Clear();
  EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(MessageBus, HandleZeroAndNoReceiver) {
  {
    TMessageRecorder recorder;
    EXPECT_FALSE(PostMessage(0, kProgress, 0, 0));
    EXPECT_EQ(SendMessage(0, kProgress, 0, 0), 0);
    EXPECT_TRUE(recorder.Messages().empty());
  }
  // With nobody receiving, a post to a live window is dropped but succeeds.
  EXPECT_TRUE(PostMessage(5, kProgress, 0, 0));
  EXPECT_EQ(SendMessage(5, kProgress, 0, 0), 0);
}

TEST_F(MessageBus, RecordersNestAndRestoreThePreviousReceiver) {
  TMessageRecorder outer;
  {
    TMessageRecorder inner;
    PostMessage(1, kProgress, 0, 0);
    EXPECT_EQ(inner.Messages().size(), 1u);
  }
  // inner took the message before, so outer has seen this one alone: its count is 1, not 2.
  PostMessage(1, kProgress, 0, 0);
  EXPECT_EQ(outer.Messages().size(), 1u);
}

TEST_F(MessageBus, ReceiverMayPostWhileBeingCalled) {
  // Receivers run outside the bus lock, so a receiver may post again.
  int calls = 0;
  MessageReceiver previous = SetMessageReceiver([&](const PostedMessage& m, bool) -> LRESULT {
    ++calls;
    // wparam runs 2, 1, 0: one post from outside makes three calls, and the call with 0 posts
    // nothing, which ends the chain.
    if (m.wparam > 0) PostMessage(m.window, m.message, m.wparam - 1, 0);
    return 0;
  });
  PostMessage(3, kProgress, 2, 0);
  EXPECT_EQ(calls, 3);
  // The receiver refers to the local calls, so it must leave the bus before the test returns.
  SetMessageReceiver(previous);
}

TEST_F(MessageBus, RegisteredWindowsDecideWhatIsLive) {
  EXPECT_TRUE(IsWindow(42));
  EXPECT_FALSE(IsWindow(0));
  RegisterWindow(7);
  EXPECT_TRUE(IsWindow(7));
  EXPECT_FALSE(IsWindow(42));
  TMessageRecorder recorder;
  EXPECT_FALSE(PostMessage(42, kProgress, 0, 0));
  EXPECT_TRUE(PostMessage(7, kProgress, 0, 0));
  EXPECT_EQ(recorder.Messages().size(), 1u);
  UnregisterWindow(7);
  EXPECT_TRUE(IsWindow(42));  // nothing registered any more: every non-zero handle
}

}  // namespace
}  // namespace cv7
