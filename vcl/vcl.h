// The form library: everything a form unit needs.
#ifndef DORVANE_VCL_VCL_H_
#define DORVANE_VCL_VCL_H_

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/form_description.h"
#include "vcl/forms.h"

#endif  // DORVANE_VCL_VCL_H_
