/*
 * Builds the open dialog's filter by joining a fixed table of label and pattern pairs with "|".
 * The first pair lists many patterns together; each of the rest names one file type.
 */
#include "profiles/OpenDialogFilter.h"

#include <utility>

namespace profiles {

std::string OpenDialogFilter() {
  // The spaces after some semicolons and the missing space in
  // "Windows Media Files(" are part of the text.
  static const std::pair<const char*, const char*> kPairs[] = {
      {"All Supported Files",
       "*.avi;*.mpeg;*.mpg;*.mpa;*.m1v;*.mv2;*.wma;*.wmv;*.asf;*.asx;*.mov; *.qt;*.3gp;*.3g2;*.mp3;*.mp2;*.ogg;"
       "*.aac;*.mp4;*.m4a;*.rm;*.rmvb;*.ram;*.ra;*.vob; *.dat;*.cda;*.dv; *.dif;*.wav; *.au; *.aiff;*.mjpg; "
       "*.mjpeg;*.ac3; *.gif; *.swf; *.flv"},
      {"3GPP Files (*.3gp)", "*.3gp"},
      {"3GPP2 Files (*.3g2)", "*.3g2"},
      {"AAC Files (*.aac)", "*.aac"},
      {"AC3 Files (*.ac3)", "*.ac3"},
      {"Audio CD Files (*.cda)", "*.cda"},
      {"AVI Files (*.avi)", "*.avi"},
      {"DV Video Files (*.dv, *.dif)", "*.dv;*.dif"},
      {"DVD VOB Files (*.vob)", "*.vob"},
      {"GIF Animated Files (*.gif)", "*.gif"},
      {"Macromedia Flash Files (*.flv, *.swf)", "*.flv; *.swf"},
      {"Monkey Audio Files (*.ape, *.cue)", "*.ape;*.cue"},
      {"MJpeg Video Files (*.mjpg, *.mjpeg)", "*.mjpg; *.mjpeg"},
      {"MP2 Files (*.mp2)", "*.mp2"},
      {"MP3 Files (*.mp3)", "*.mp3"},
      {"MPEG Files (*.mpeg, *.mpg, *.mpa, *.m1v, *.mv2)", "*.mpeg;*.mpg;*.mpa;*.m1v;*.mv2"},
      {"MPEG-4 Files (*.mp4)", "*.mp4"},
      {"MPEG-4 Audio Files (*.m4a, *.mp4)", "*.m4a; *.mp4"},
      {"Ogg Vorbis Files (*.ogg)", "*.ogg"},
      {"RealMedia Files (*.rm, *.rmvb, *.ram, *.ra)", "*.rm; *.rmvb; *.ram; *.ra"},
      {"QuickTime Files (*.mov, *.qt)", "*.mov; *.qt"},
      {"VCD DAT Files (*.dat)", "*.dat"},
      {"WAV Files (*.wav, *.au, *.aiff)", "*.wav; *.au; *.aiff"},
      {"Windows Media Files(*.wma, *.wmv, *.asf, *.asx)", "*.wma;*.wmv;*.asf;*.asx"},
  };
  // The text is rebuilt on every call; only the pair table is static.
  std::string filter;
  // Each pair adds its label, "|", its patterns and "|", so the result ends in "|". The two 3GPP
  // pairs, for example, add "3GPP Files (*.3gp)|*.3gp|3GPP2 Files (*.3g2)|*.3g2|".
  for (const auto& [label, patterns] : kPairs) {
    filter += label;
    filter += '|';
    filter += patterns;
    filter += '|';
  }
  return filter;
}

}  // namespace profiles
