#pragma once
// The base of the non-visual components. Ownership is expressed in C++ with
// std::unique_ptr members; the owner pointer is kept so that a component can
// tell who hosts it, as hosts of the original component model expect.
namespace qarv {

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr) noexcept : FOwner(owner) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    [[nodiscard]] TComponent* Owner() const noexcept { return FOwner; }

private:
    TComponent* FOwner;
};

}  // namespace qarv
