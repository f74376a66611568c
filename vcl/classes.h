// Base classes of the form library: objects, components with owners, events
// and the library's exception class.
#ifndef DORVANE_VCL_CLASSES_H_
#define DORVANE_VCL_CLASSES_H_

#include <exception>
#include <functional>
#include <string>
#include <vector>

// The root of every class of the library; handlers receive their sender as a
// TObject.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An event handler: called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The library's exception. Derived from std::exception, so what() gives the
// message (UTF-8).
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  const char* what() const noexcept override;
  const std::string& Message() const noexcept;

 private:
  std::string message_;
};

// A component belongs to its owner, which destroys it when it is destroyed
// itself. Destroying a component earlier takes it out of its owner's list.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;

  TComponent* Owner() const noexcept { return owner_; }
  const std::string& Name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The components this one owns, in the order they were created.
  const std::vector<TComponent*>& Components() const noexcept {
    return components_;
  }

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;
};

#endif  // DORVANE_VCL_CLASSES_H_
