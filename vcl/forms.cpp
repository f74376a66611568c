// What every back end's form shares: its window comes and goes with it.
#include "vcl/forms.h"

TForm::TForm(TComponent* Owner)
    : TComponent(Owner), window_(vcl::NewFormWindow(this)) {}

TForm::~TForm() {
  // The window takes the controls' own windows with it; the control objects
  // themselves go with the components this form owns.
  window_.reset();
  Application->FormDestroyed(this);
}

void TForm::Resized() {
  if (built_) Application->HandleEvent(OnResize, this);
}
