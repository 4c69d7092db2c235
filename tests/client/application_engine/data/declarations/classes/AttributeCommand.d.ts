declare class AttributeCommand {
}

