#pragma once
// A channel that carries at most one message from one sender thread to one
// receiver thread. Sending never waits and receiving never waits; the two
// sides share one atomic state word and the slot it guards, and no lock.
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

template <typename T>
class OneShotChannel {
  enum State : int { kEmpty, kFull, kTaken };
  struct Shared {
    std::atomic<int> state{kEmpty};
    std::atomic<bool> receiver_alive{true};
    std::optional<T> slot;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}
    // Delivers the message; returns false (and drops it) when the receiver is
    // gone or a message was already sent.
    bool send(T message) {
      if (!shared_ || !shared_->receiver_alive.load(std::memory_order_acquire)) return false;
      if (shared_->state.load(std::memory_order_relaxed) != kEmpty) return false;
      shared_->slot.emplace(std::move(message));
      shared_->state.store(kFull, std::memory_order_release);
      return true;
    }

   private:
    std::shared_ptr<Shared> shared_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver() {
      if (shared_) shared_->receiver_alive.store(false, std::memory_order_release);
    }
    // The message if one has arrived, without waiting; nothing otherwise.
    std::optional<T> try_receive() {
      if (!shared_ || shared_->state.load(std::memory_order_acquire) != kFull) return std::nullopt;
      std::optional<T> out = std::move(shared_->slot);
      shared_->slot.reset();
      shared_->state.store(kTaken, std::memory_order_relaxed);
      return out;
    }

   private:
    std::shared_ptr<Shared> shared_;
  };

  static std::pair<Sender, Receiver> make() {
    auto shared = std::make_shared<Shared>();
    return {Sender(shared), Receiver(shared)};
  }
};

}  // namespace orvane
