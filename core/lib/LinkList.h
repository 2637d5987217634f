// vxLinkList: a node of an intrusive circular doubly linked list. An object embeds a node and
// names itself its owner; a node with no owner heads a list. A fresh node is a list of its own.
#ifndef VX_CORE_LIB_LINKLIST_H
#define VX_CORE_LIB_LINKLIST_H

template <class T>
class vxLinkList {
public:
    vxLinkList() : head(this), next(this), prev(this), owner(nullptr) {}
    ~vxLinkList() { Clear(); }

    // A node belongs to the list it is linked into; copying one would corrupt that list.
    vxLinkList(const vxLinkList&) = delete;
    vxLinkList& operator=(const vxLinkList&) = delete;

    // On a head, every member leaves the list; on a member, the member leaves its list.
    void Clear() {
        if (head == this) {
            while (next != this) {
                next->Remove();
            }
        } else {
            Remove();
        }
    }

    void Remove() {
        prev->next = next;
        next->prev = prev;
        next = this;
        prev = this;
        head = this;
    }

    // Links this node just before the given node, in that node's list.
    void InsertBefore(vxLinkList& node) {
        Remove();
        next = &node;
        prev = node.prev;
        node.prev = this;
        prev->next = this;
        head = node.head;
    }

    // Links this node just after the given node, in that node's list.
    void InsertAfter(vxLinkList& node) {
        Remove();
        prev = &node;
        next = node.next;
        node.next = this;
        next->prev = this;
        head = node.head;
    }

    void AddToEnd(vxLinkList& listHead) { InsertBefore(listHead); }
    void AddToFront(vxLinkList& listHead) { InsertAfter(listHead); }

    void SetOwner(T* object) { owner = object; }
    T* Owner() const { return owner; }
    vxLinkList* ListHead() const { return head; }

    // The owners of the neighbouring members; null past either end of the list.
    T* Next() const { return next == head ? nullptr : next->owner; }
    T* Prev() const { return prev == head ? nullptr : prev->owner; }
    // The next member node itself, for walks over members whose node field is not at hand.
    vxLinkList* NextNode() const { return next == head ? nullptr : next; }

    // The number of members of this node's list, the head not counted.
    int Num() const {
        int count = 0;
        for (const vxLinkList* node = head->next; node != head; node = node->next) {
            count++;
        }
        return count;
    }

private:
    vxLinkList* head;
    vxLinkList* next;
    vxLinkList* prev;
    T* owner;
};

#endif
