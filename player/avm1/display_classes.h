#pragma once

namespace gleam::avm1 {

class StageEngine;

// The classes of the display objects' script objects (MovieClip, Button, TextField) and the
// display functions of Object (registerClass), installed on a stage engine's _global.
void InstallDisplayClasses(StageEngine& stage);

// One per class, each in its own file.
void InstallMovieClipClass(StageEngine& stage);
void InstallButtonClass(StageEngine& stage);
void InstallTextFieldClass(StageEngine& stage);
void InstallColorClass(StageEngine& stage);
void InstallInputObjects(StageEngine& stage);
// Selection: the focus scripts give and the selection of the focused text field.
void InstallSelection(StageEngine& stage);
void InstallStageObject(StageEngine& stage);
void InstallMovieClipLoaderClass(StageEngine& stage);
void InstallSecurityObject(StageEngine& stage);
void InstallDrawingMethods(class Engine& engine, class Object* movie_clip_prototype);

// AsBroadcaster's addListener, removeListener and broadcastMessage as methods of `target`
// (the prototypes of classes whose objects are their own first listener).
void DefineBroadcasterMethods(class Engine& engine, class Object* target);

// The stage engine a native function runs under, or null (an engine without a stage).
StageEngine* StageOf(class Engine& engine);

}  // namespace gleam::avm1
