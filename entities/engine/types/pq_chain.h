#ifndef ENTITIES_ENGINE_TYPES_PQ_CHAIN_H
#define ENTITIES_ENGINE_TYPES_PQ_CHAIN_H

// The owned chains of the engine's result types.

// Deletes the nodes of an owned chain from first up to the end marker,
// following each node's next().
template <class Node>
void delete_chain(Node* first, const Node* end) noexcept {
    while (first != end) {
        Node* next = first->next();
        delete first;
        first = next;
    }
}

// A copy of the chain from first up to the end marker, node by node through
// the copy constructor, ending in null. A failed copy frees what it made.
template <class Node>
Node* copy_chain(const Node* first, const Node* end) {
    Node* head = nullptr;
    Node* tail = nullptr;
    try {
        for (; first != end; first = first->next()) {
            Node* copy = new Node(*first);
            if (tail)
                tail->set_next(copy);
            else
                head = copy;
            tail = copy;
        }
    } catch (...) {
        delete_chain(head, static_cast<const Node*>(nullptr));
        throw;
    }
    return head;
}

#endif
