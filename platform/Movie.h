// The movie player: an MPEG file shown on the window surface with its sound through the
// mixer, in step with the application's clock (on the headless backend the virtual one, so a
// frame is up exactly from the first pump at or after its time). All of it runs on the main
// thread, at the end of each pump; the end of the movie, or a stop, is told by a callback that
// is posted to the window's queue, never made from inside the player.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace kiro {

class Application;

class MoviePlayer {
 public:
  // The application must outlive the player.
  explicit MoviePlayer(Application& app);
  // Stops without telling anybody: a notification still in the queue is dropped.
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Opens the movie at a game path (CP932, either separator, resolved as every file the game
  // names), closing what was open. False, with nothing open, when the file is missing or holds
  // nothing that can be shown or heard.
  bool open(const std::string& path);
  // Stops (see stop) and lets the file go.
  void close();
  bool isOpen() const;

  // Where the frames go on the window surface, each scaled to fill it and clipped to the
  // surface; (0, 0, 640, 480) unless set. An empty rectangle, or one wider or taller than
  // 4096, shows nothing (the sound still plays). Takes effect with the next frame.
  void setDisplayRect(const TRect& rect);
  TRect displayRect() const;

  // Plays the open movie from its start; false when none is open or it has already been
  // played (open it again to play it again).
  bool play();
  bool playing() const;
  // Has taken effect when it returns: no further frame is drawn and the sound is silent. A
  // movie that was playing then notifies, as at its end.
  void stop();

  // Called once per play, on the main thread from the window's queue, when the movie has
  // ended or been stopped. A damaged or cut-off file ends early, and notifies the same way.
  void setNotify(std::function<void()> notify);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kiro
