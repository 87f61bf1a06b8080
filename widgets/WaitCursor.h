#pragma once
// The pointer while a step runs: the wait cursor over every window of the
// program for the life of a TWaitCursor, the arrow again for the life of a
// TArrowCursor inside it (a message the step shows). Each restores what was
// before when it ends, also when an error ends the step, so the error dialog
// shows with the arrow.

class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The arrow while a step that shows the wait cursor waits for the operator;
// nothing when no step runs.
class TArrowCursor {
 public:
  TArrowCursor();
  ~TArrowCursor();
  TArrowCursor(const TArrowCursor&) = delete;
  TArrowCursor& operator=(const TArrowCursor&) = delete;

 private:
  bool set_;
};
