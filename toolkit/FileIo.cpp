/*
 * One shared TFileIo that passes every read and write straight to the system's files.
 */
#include "toolkit/FileIo.h"

TFileIo& SystemFileIo() {
  static TFileIo io;
  return io;
}
